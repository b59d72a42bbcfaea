/*
 * Checks how developer settings are read from text attributes and how keys act on them. Load gets
 * an opener, which yields a lookup function from attribute name to optional text, so a map can
 * stand in for a settings file. KeyUp and Step report through hooks that are shared by all
 * DebugSettings objects, and HookRecorder swaps in its own to log the calls in order. A recorder
 * has to be in place before the keys are sent.
 */
#include "engine/diag/DebugSettings.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// Windows virtual-key codes. The recorded calls show them in decimal, so kVkF1 appears as 112.
constexpr int kVkSpace = 0x20;
constexpr int kVkUp = 0x26;
constexpr int kVkDown = 0x28;
constexpr int kVkNumPlus = 0x6B;
constexpr int kVkNumMinus = 0x6D;
constexpr int kVkF1 = 0x70;
constexpr int kVkF2 = 0x71;
constexpr int kVkF3 = 0x72;
constexpr int kVkF4 = 0x73;
constexpr int kVkF7 = 0x76;

// An opener over a fixed set of attributes of the "usersettings" root.
DebugSettings::SettingsOpener Attributes(std::map<std::string, std::string> values)
{
    // Both lambdas copy the map, because they are called after this function's parameter is gone.
    // A key that is not in the map gives nullopt, which is distinct from an empty text.
    return [values] {
        return DebugSettings::SettingsAttribute([values](const char* key) -> std::optional<std::string> {
            auto it = values.find(key);
            if (it == values.end())
                return std::nullopt;
            return it->second;
        });
    };
}

// Records every hook call in order, and restores the hooks it replaced.
class HookRecorder
{
public:
    // The hooks capture this, so the recorder must stay at one address and outlive their use. The
    // destructor puts the earlier hooks back, which also lets recorders nest as long as they end
    // in reverse order.
    HookRecorder()
    {
        DebugSettings::Hooks hooks;
        hooks.cutsceneKey = [this](int key) { calls.push_back("cutscene " + std::to_string(key)); };
        hooks.fillDebugProgress = [this] { calls.push_back("profile"); };
        hooks.addMiniGameToken = [this] { calls.push_back("token"); };
        hooks.restartTasks = [this] { calls.push_back("tasks"); };
        hooks.reloadEffectConstants = [this] { calls.push_back("constants"); };
        hooks.stepNudgerIndex = [this](int step) { calls.push_back("index " + std::to_string(step)); };
        hooks.nudgerKey = [this](int key) { calls.push_back("nudger " + std::to_string(key)); };
        hooks.reapplyCursor = [this] { calls.push_back("cursor"); };
        hooks.update = [this] { calls.push_back("update"); };
        mPrevious = DebugSettings::SetHooks(std::move(hooks));
    }
    ~HookRecorder() { DebugSettings::SetHooks(std::move(mPrevious)); }

    std::vector<std::string> calls;

private:
    DebugSettings::Hooks mPrevious;
};

} // namespace

TEST(DebugSettings, FlagsReadTheLeadingIntegerOfTheirText)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit, so "12abc" gives 12 and "- 4" gives 0. Numbers too large for an int are clamped
    // to its limits.
    const Case cases[] = {
        {"1", 1},
        {"7", 7},
        {" 7", 7},
        {"2", 2},
        {"0", 0},
        {"", 0},
        {"true", 0},
        {"12abc", 12},
        {"-3x", -3},
        {"+4", 4},
        {"- 4", 0},
        {"\t\n 9", 9},
        {"99999999999999", 2147483647},
        {"-99999999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugSettings::SettingsInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(DebugSettings, SettingsFileSetsWhatItNamesAndLeavesTheRest)
{
    DebugSettings settings(true);
    // A flag is on when its leading integer is not 0, so "2" and " 7" switch theirs on while
    // "true" reads as 0 and leaves it off. The upgrade type is matched with its case, so "vis" is
    // ignored and "None" stays.
    settings.Load(Attributes({
        {"DrawOutlines", "true"},
        {"DrawCheckMarkPos", "2"},
        {"NoTutorial", " 7"},
        {"IgnorePaks", "garbage"},
        {"DbgScene", "23"},
        {"DbgUpgradeType", "vis"},
        {"Unknown", "1"},
    }));
    const DebugSettings::Values& v = settings.GetValues();
    EXPECT_FALSE(v.drawOutlines);
    EXPECT_TRUE(v.drawCheckMarkPos);
    EXPECT_TRUE(v.noTutorial);
    EXPECT_FALSE(v.ignorePaks);
    EXPECT_EQ(v.dbgScene, 23);
    EXPECT_EQ(v.dbgUpgradeType, "None");
    EXPECT_FALSE(v.noMainMenu);
    EXPECT_FALSE(v.allowCheats) << "no settings key sets the cheats";

    for (const char* type : {"Vis", "Func"}) {
        DebugSettings typed(true);
        typed.Load(Attributes({{"DbgUpgradeType", type}}));
        EXPECT_EQ(typed.GetValues().dbgUpgradeType, type);
    }
}

TEST(DebugSettings, NoDocumentOrDeveloperModeOffChangesNothing)
{
    DebugSettings noDocument(true);
    noDocument.Load([] { return DebugSettings::SettingsAttribute(); });
    EXPECT_EQ(noDocument.GetValues().dbgScene, 1);

    // Records whether the opener ran at all: with developer mode off, Load must not even open the
    // settings.
    bool opened = false;
    DebugSettings off(false);
    off.Load([&] {
        opened = true;
        return Attributes({{"NoMainMenu", "1"}})();
    });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(off.GetValues().noMainMenu);
}

TEST(DebugSettings, OptionMenuTogglesItsFlagsAndWrapsTheCursor)
{
    HookRecorder hooks;
    DebugSettings settings(true);
    settings.KeyUp(kVkSpace);
    EXPECT_FALSE(settings.GetValues().drawOutlines) << "Space does nothing while the menu is hidden";

    settings.KeyUp(kVkF1);
    ASSERT_TRUE(settings.MenuShown());
    // Up from the first item wraps to 8, the last of nine, and Down from there returns to 0. Four
    // more steps reach item 4, whose label is asserted before it is toggled.
    settings.KeyUp(kVkUp);
    EXPECT_EQ(settings.MenuCursor(), 8);
    settings.KeyUp(kVkSpace);
    EXPECT_TRUE(settings.GetValues().joinLog);
    settings.KeyUp(kVkDown);
    EXPECT_EQ(settings.MenuCursor(), 0);
    for (int i = 0; i < 4; ++i)
        settings.KeyUp(kVkDown);
    ASSERT_STREQ(settings.MenuItems()[settings.MenuCursor()].label, "Simple Cursor");
    // Dropping the calls of the earlier keys means the last entry can only come from the Space
    // press.
    hooks.calls.clear();
    settings.KeyUp(kVkSpace);
    EXPECT_TRUE(settings.GetValues().simpleCursor);
    EXPECT_EQ(hooks.calls.back(), "cursor") << "a changed cursor flag shows at once";

    settings.KeyUp(kVkF1);
    EXPECT_FALSE(settings.MenuShown());
}

TEST(DebugSettings, KeyCommandsRunInOrderAndOnlyInDeveloperMode)
{
    struct Case
    {
        bool enabled;
        bool cheats;
        int key;
        std::vector<std::string> calls;
    };
    // The cutscene hook gets the key first in every case, then the key's own command runs, and the
    // nudger comes last and only with developer mode on. Cheats alone are enough for the F2
    // profile, but they do not bring in the nudger.
    const Case cases[] = {
        {false, false, kVkF1, {"cutscene 112"}},
        {false, true, kVkF2, {"cutscene 113", "profile"}},
        {true, false, kVkF2, {"cutscene 113", "nudger 113"}},
        {true, false, kVkF3, {"cutscene 114", "token", "nudger 114"}},
        {true, false, kVkF4, {"cutscene 115", "tasks", "nudger 115"}},
        {true, false, kVkF7, {"cutscene 118", "constants", "nudger 118"}},
        {true, false, kVkNumPlus, {"cutscene 107", "index 1", "nudger 107"}},
        {true, false, kVkNumMinus, {"cutscene 109", "index -1", "nudger 109"}},
    };
    for (const Case& c : cases) {
        HookRecorder hooks;
        DebugSettings settings(c.enabled);
        settings.GetValues().allowCheats = c.cheats;
        settings.KeyUp(c.key);
        EXPECT_EQ(hooks.calls, c.calls) << "key " << c.key;
        EXPECT_FALSE(settings.MenuShown());
    }

    HookRecorder hooks;
    DebugSettings off(false);
    off.Step();
    EXPECT_TRUE(hooks.calls.empty());
    DebugSettings on(true);
    on.Step();
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"update"});
}

TEST(DebugSettings, GraphKeepsItsNewest800Samples)
{
    DebugGraph graph;
    // Pushing 0 to 800 is one sample more than fits, so 0 is dropped and the oldest left, 1, is at
    // the front.
    for (int i = 0; i < 801; ++i)
        graph.Push(static_cast<float>(i));
    ASSERT_EQ(graph.Samples().size(), 800u);
    EXPECT_EQ(graph.Samples().front(), 1.0f);
    EXPECT_EQ(graph.Samples().back(), 800.0f);
}
