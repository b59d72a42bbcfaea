// Cash pop-ups: the text of an amount, which "cash" part a pop-up takes and where it stands.
#include "game/floor/KtItemBonus.h"

#include "game/floor/KtItemPart.h"
#include "tests/game/floor/ItemTestSupport.h"

#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

TEST(KtItemBonus, CashTextShowsTheSignAlways)
{
    struct Case
    {
        const char16_t* currency;
        int amount;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"$", 15, u"$+15"},
        {u"$", -10, u"$-10"},
        {u"$", 1, u"$+1"},
        {u"\u20ac", 2147483647, u"\u20ac+2147483647"},
        {u"$", -2147483647 - 1, u"$-2147483648"},
        {u"", 7, u"+7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(CashText(c.currency, c.amount), c.text);
    }
    // The text is cut at 259 characters.
    EXPECT_EQ(CashText(std::u16string(300, u'x'), 5).size(), 259u);
}

struct PopupFloor
{
    PopupFloor()
    {
        bonus = new KtItemBonus();
        auto scene = Document(R"(<object name="bonus">
            <part name="cash"/><part name="other"/><part name="cash"/><part name="cash"/></object>)");
        bonus->LoadFromXml(scene->first_child());
        AddItem(bonus);
        bonus->SetEnabled(true);
        bonus->SetActive(true);
        customer = new KtItem();
        auto source = Document(R"(<object name="client03" pos_x="100" pos_y="200" offs_x="3" offs_y="-4">
            <part name="body"/><part name="cash" offs_x="10" offs_y="-50" scale_point_x="7" scale_point_y="9"/>
            </object>)");
        customer->LoadFromXml(source->first_child());
        AddItem(customer);
        plain = new KtItem();
        auto noCash = Document(R"(<object name="client04"><part name="body"/></object>)");
        plain->LoadFromXml(noCash->first_child());
        AddItem(plain);
    }
    std::vector<KtItemPart*> CashParts() const
    {
        return {bonus->FindPart("cash", 0), bonus->FindPart("cash", 1), bonus->FindPart("cash", 2)};
    }

    ScratchFolder folder;
    ItemWorld world;
    KtItemBonus* bonus = nullptr;
    KtItem* customer = nullptr;
    KtItem* plain = nullptr;
};

TEST(KtItemBonus, PopUpsTakeFreeCashPartsInOrder)
{
    PopupFloor floor;
    TraceCapture trace;
    // Activation frees every part.
    for (KtItemPart* part : floor.bonus->GetParts()) {
        EXPECT_FALSE(part->IsVisible());
        EXPECT_TRUE(part->HasText());
    }
    std::vector<KtItemPart*> cash = floor.CashParts();
    floor.bonus->ShowCash(floor.customer, 15);
    EXPECT_TRUE(cash[0]->IsVisible());
    EXPECT_FALSE(cash[1]->IsVisible());
    // The pop-up stands on the customer's "cash" part: its point + position + offset.
    EXPECT_EQ(cash[0]->GetPoint(), (ItemPoint{113, 146}));
    EXPECT_EQ(cash[0]->GetScalePoint(), (ItemPoint{7, 9}));
    // Nothing for 0, without a source, or at a source without a "cash" part.
    floor.bonus->ShowCash(floor.customer, 0);
    floor.bonus->ShowCash(nullptr, 5);
    floor.bonus->ShowCash(floor.plain, 5);
    EXPECT_FALSE(cash[1]->IsVisible());
    floor.bonus->ShowCash(floor.customer, -10);
    floor.bonus->ShowCash(floor.customer, 8);
    EXPECT_TRUE(cash[1]->IsVisible());
    EXPECT_TRUE(cash[2]->IsVisible());
    // A fourth while three run gets no pop-up; the part "other" is never used.
    floor.bonus->ShowCash(floor.customer, 4);
    EXPECT_FALSE(floor.bonus->FindPart("other")->IsOwnVisible());
    EXPECT_EQ(trace.lines,
              (std::vector<std::string>{"bonus cash 15 at client03", "bonus cash -10 at client03",
                                        "bonus cash 8 at client03"}));
    // A part hidden again (its effect ended) is free for the next one.
    cash[1]->SetVisible(false);
    floor.bonus->ShowCash(floor.customer, 4);
    EXPECT_TRUE(cash[1]->IsVisible());
    EXPECT_EQ(GetCashPopups(), nullptr); // no object named "bonus" was created by a scene
}

} // namespace
