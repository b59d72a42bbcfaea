#pragma once

// Product codes: four decimal digits AABB naming a product AA combined with BB ("00" for none),
// the larger half first; the empty text is no product, and "super" is accepted by every waiting
// customer. The heroine, the workers and the customers share these rules.

#include <string>
#include <vector>

// True for two different single products of the same length (both "AA00").
bool CanCombineProducts(const std::string& a, const std::string& b);
// The other code when one is empty; otherwise both first halves joined, the larger number first.
std::string CombineProducts(const std::string& a, const std::string& b);
// True when some present customer waits for an order and accepts the code.
bool IsKnownProduct(const std::string& code);

// A customer as the product rules see it. One that overrides nothing waits for nothing and
// accepts nothing.
class ProductCustomer
{
public:
    virtual ~ProductCustomer() = default;
    // Waiting for its order to be served.
    virtual bool IsWaitingForOrder() const { return false; }
    // The wanted product is a or b, or one of them is "super".
    virtual bool AcceptsProduct(const std::string& a, const std::string& b) const { return false; }
};

// The customers present on the floor (between arrival and departure), in arrival order.
// Customers register themselves; nothing here owns them.
class PresentCustomers
{
public:
    static void Add(const ProductCustomer* customer);
    static void Remove(const ProductCustomer* customer);
    static void Clear();
    static const std::vector<const ProductCustomer*>& All();
};
