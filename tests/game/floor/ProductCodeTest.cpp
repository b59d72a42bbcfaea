/*
 * Checks the rules for joining two product codes into one and for telling which products are
 * currently wanted. The code rules are plain functions tested by table. The wanted products come
 * from a shared list of customers, so that test fills the list with stubs and clears it before and
 * after use.
 */
#include "game/floor/ProductCode.h"

#include <gtest/gtest.h>

TEST(ProductCode, CanCombineTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool combinable;
    };
    const Case cases[] = {
        {"0300", "0500", true},   {"0500", "0300", true},      {"1200", "0100", true},
        {"0300", "0300", false},                          // equal products
        {"0503", "0100", false},                          // a combined code
        {"0100", "0503", false},  {"0300", "030", false}, // different lengths
        {"030", "050", false},                            // no "00" second half
        {"", "0300", false},      {"0300", "", false},         {"", "", false},
        {"0", "5", false},        {"0", "0300", false},        {"00", "00", false},
        {"super", "0300", false}, {"030000", "050000", false},
    };
    // Both codes need the same length and a second half of exactly "00"; "030000" splits into
    // "030" and "000", so it is refused.
    for (const Case& c : cases) {
        EXPECT_EQ(CanCombineProducts(c.a, c.b), c.combinable) << c.a << " + " << c.b;
    }
}

TEST(ProductCode, CombineTable)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* result;
    };
    const Case cases[] = {
        {"0300", "0500", "0503"}, {"0500", "0300", "0503"}, {"1200", "0500", "1205"},
        {"0500", "", "0500"},     {"", "0500", "0500"},     {"", "", ""},
        {"0700", "0700", "0707"}, {"1", "0500", "051"},     {"0500", "7", "705"},
        {"5", "3", "53"},
    };
    // The leading parts are joined with the larger number first: "1" and "0500" give "05" then
    // "1", since 5 is more than 1. An empty code returns the other unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(CombineProducts(c.a, c.b), c.result) << c.a << " + " << c.b;
    }
}

namespace {

struct StubCustomer : ProductCustomer
{
    bool waiting = true;
    std::string wanted;
    // Inside the initialisers the parameter hides the member of the same name, so the move takes
    // from the parameter.
    StubCustomer(bool waiting, std::string wanted) : waiting(waiting), wanted(std::move(wanted)) {}
    bool IsWaitingForOrder() const override { return waiting; }
    bool AcceptsProduct(const std::string& a, const std::string& b) const override
    {
        // "super" on either side satisfies this customer whatever it wants.
        return wanted == a || wanted == b || a == "super" || b == "super";
    }
};

} // namespace

TEST(ProductCode, KnownProductsAreWhatWaitingCustomersWant)
{
    PresentCustomers::Clear();
    // With nobody present even "super" is unknown, as no customer is there to accept it.
    EXPECT_FALSE(IsKnownProduct("super"));

    StubCustomer eating(false, "1205");
    PresentCustomers::Add(&eating);
    EXPECT_FALSE(IsKnownProduct("1205")); // only a customer not waiting wants it
    EXPECT_FALSE(IsKnownProduct("super"));

    StubCustomer waiting(true, "0300");
    PresentCustomers::Add(&waiting);
    PresentCustomers::Add(&waiting); // once
    EXPECT_EQ(PresentCustomers::All().size(), 2u);
    EXPECT_TRUE(IsKnownProduct("0300"));
    EXPECT_TRUE(IsKnownProduct("super"));
    EXPECT_FALSE(IsKnownProduct("1205"));
    EXPECT_FALSE(IsKnownProduct("0")); // the second argument the rule passes is not a product
    EXPECT_FALSE(IsKnownProduct(""));

    PresentCustomers::Remove(&waiting);
    EXPECT_FALSE(IsKnownProduct("0300"));
    // The list was given the addresses of local stubs, so it is emptied while they still exist.
    PresentCustomers::Clear();
    EXPECT_TRUE(PresentCustomers::All().empty());
}
