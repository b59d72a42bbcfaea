/*
 * Joins and compares product codes as text and keeps the list of present customers, which decides
 * whether a code is wanted. IsKnownProduct asks that list, so its answer changes as customers come
 * and go. The list holds bare pointers: a customer must be removed before it is destroyed.
 */
#include "game/floor/ProductCode.h"

#include <algorithm>

namespace {

// A code's first half: its first two characters (the whole of a shorter code).
std::string FirstHalf(const std::string& code)
{
    return code.substr(0, std::min<size_t>(code.size(), 2));
}

// The number of a half's leading digits; 0 without any.
int HalfValue(const std::string& half)
{
    int value = 0;
    for (const char c : half) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "AA00": exactly "00" after the first two characters.
bool IsSingleProduct(const std::string& code)
{
    // The size test must come first, because compare throws when its start lies beyond the end of
    // the text.
    return code.size() >= 2 && code.compare(2, std::string::npos, "00") == 0;
}

std::vector<const ProductCustomer*>& PresentList()
{
    static std::vector<const ProductCustomer*> customers;
    return customers;
}

} // namespace

bool CanCombineProducts(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && a.size() == b.size() && a != b && IsSingleProduct(a) &&
           IsSingleProduct(b);
}

std::string CombineProducts(const std::string& a, const std::string& b)
{
    if (b.empty()) {
        return a;
    }
    if (a.empty()) {
        return b;
    }
    const std::string halfA = FirstHalf(a);
    const std::string halfB = FirstHalf(b);
    // "0500" and "1200" give "1205" in either order, since 12 is larger than 5.
    return HalfValue(halfB) < HalfValue(halfA) ? halfA + halfB : halfB + halfA;
}

bool IsKnownProduct(const std::string& code)
{
    for (const ProductCustomer* customer : PresentList()) {
        // The second argument only fills the unused slot: "0" is not a four-digit code.
        if (customer->IsWaitingForOrder() && customer->AcceptsProduct(code, "0")) {
            return true;
        }
    }
    return false;
}

void PresentCustomers::Add(const ProductCustomer* customer)
{
    // A customer added twice keeps its first place in the list.
    if (customer != nullptr &&
        std::find(PresentList().begin(), PresentList().end(), customer) == PresentList().end()) {
        PresentList().push_back(customer);
    }
}

void PresentCustomers::Remove(const ProductCustomer* customer)
{
    std::erase(PresentList(), customer);
}

void PresentCustomers::Clear()
{
    PresentList().clear();
}

const std::vector<const ProductCustomer*>& PresentCustomers::All()
{
    return PresentList();
}
