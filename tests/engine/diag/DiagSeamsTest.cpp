/*
 * Checks three diagnostic helpers whose state lives outside the test objects: a nesting counter
 * with its scope guard, debug settings under their defaults, and debug text output. Fixtures keep
 * that shared state from leaking between tests: one drains the counter before a test, the other
 * puts the environment variable back and removes the sink afterwards. Debug text reaches an
 * installed sink first; without one, the environment variable decides whether it goes to stderr.
 */
#include "engine/diag/DebugSettings.h"
#include "engine/diag/NestingDepth.h"
#include "platform/DebugOutput.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kesto {
namespace {

class NestingDepthTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An argument of 1 lowers the depth and 0 raises it, so the loop undoes what an earlier
        // test left; the first test below, for instance, ends at depth 1.
        while (GetNestingDepth() > 0) {
            AdjustNestingDepth(1);
        }
    }
};

TEST_F(NestingDepthTest, RaisesLowersAndNeverGoesBelowZero)
{
    AdjustNestingDepth(0);
    AdjustNestingDepth(0);
    EXPECT_EQ(GetNestingDepth(), 2);
    AdjustNestingDepth(1);
    AdjustNestingDepth(1);
    // The two raises are already undone, so this call meets depth 0 and must leave it there. The
    // next raise then gives 1, which shows that no negative count was kept.
    AdjustNestingDepth(1);
    EXPECT_EQ(GetNestingDepth(), 0);
    AdjustNestingDepth(0);
    EXPECT_EQ(GetNestingDepth(), 1);
}

TEST_F(NestingDepthTest, ScopeLowersOnEveryWayOut)
{
    {
        NestingDepthScope outer;
        EXPECT_EQ(GetNestingDepth(), 1);
        {
            NestingDepthScope inner;
            EXPECT_EQ(GetNestingDepth(), 2);
        }
        EXPECT_EQ(GetNestingDepth(), 1);
    }
    EXPECT_EQ(GetNestingDepth(), 0);

    // The handler is reached after unwinding, so the scope's destructor has to lower the depth
    // without any normal exit from the block.
    try {
        NestingDepthScope scope;
        throw std::runtime_error("leave early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GetNestingDepth(), 0);
}

TEST(DebugSettings, DeveloperModeIsOffWithDefaults)
{
    EXPECT_FALSE(DebugSettings::IsEnabled());
    bool opened = false;
    // The opener is passed as a callback, which lets the test see whether loading even tried to
    // get at the settings.
    DebugSettings::LoadUserSettings([&] {
        opened = true;
        return DebugSettings::SettingsAttribute();
    });
    EXPECT_FALSE(opened) << "the settings file is never opened with developer mode off";
    DebugSettings::Update();
    DebugSettings::OnKeyUp(0x73);
    EXPECT_FALSE(DebugSettings::IsEnabled());

    const bool flags[] = {
        DebugSettings::AllowCheats(),     DebugSettings::DrawCheckMarkPos(), DebugSettings::DrawOutlines(),
        DebugSettings::DrawZOrderLines(), DebugSettings::NoMainMenu(),       DebugSettings::InfinityGame(),
        DebugSettings::AutoDumpZOrder(),  DebugSettings::BossSlowSpeed(),    DebugSettings::ForceWindowMode(),
        DebugSettings::IgnorePaks(),      DebugSettings::SimpleCursor(),     DebugSettings::FoodAll(),
        DebugSettings::SoundLog(),        DebugSettings::MoveItemParts(),    DebugSettings::JoinLog(),
        DebugSettings::NoTutorial(),      DebugSettings::NoComix(),
    };
    for (bool flag : flags) {
        EXPECT_FALSE(flag);
    }
    // These two defaults are not false, so they are checked apart from the flags.
    EXPECT_EQ(DebugSettings::DbgUpgradeType(), "None");
    EXPECT_EQ(DebugSettings::DbgScene(), 1);
    EXPECT_EQ(&DebugSettings::Instance(), &DebugSettings::Instance());
}

class DebugOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* value = std::getenv("KESTO_DEBUG_OUTPUT");
        // Unset and empty are different states to restore, so a flag records which one it was.
        mHadValue = value != nullptr;
        if (mHadValue) {
            // The text is copied because later setenv or unsetenv calls may invalidate the pointer
            // from getenv.
            mOldValue = value;
        }
    }
    void TearDown() override
    {
        if (mHadValue) {
            setenv("KESTO_DEBUG_OUTPUT", mOldValue.c_str(), 1);
        } else {
            unsetenv("KESTO_DEBUG_OUTPUT");
        }
        // The sink test installs a lambda that refers to a local vector; left in place, it would
        // write to a destroyed object.
        Platform::SetDebugOutputSink(nullptr);
    }

    bool mHadValue = false;
    std::string mOldValue;
};

TEST_F(DebugOutputTest, GoesToStderrOnlyWhenSwitchedOn)
{
    struct Case
    {
        const char* value; // null: unset
        bool written;
    };
    // The cases share one process, so the last one passes only if the switch is not fixed by the
    // first output call.
    const Case cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        if (c.value == nullptr) {
            unsetenv("KESTO_DEBUG_OUTPUT");
        } else {
            setenv("KESTO_DEBUG_OUTPUT", c.value, 1);
        }
        testing::internal::CaptureStderr();
        Platform::OutputDebugText("DESTROYED HWND: 7\r\n");
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written, c.written ? "DESTROYED HWND: 7\r\n" : "");
    }
}

TEST_F(DebugOutputTest, SinkTakesTheTextAndCanBeRemoved)
{
    // With the switch on, an empty stderr can be put down to the sink.
    setenv("KESTO_DEBUG_OUTPUT", "1", 1);
    std::vector<std::string> lines;
    Platform::SetDebugOutputSink([&lines](const std::string& text) { lines.push_back(text); });
    testing::internal::CaptureStderr();
    Platform::OutputDebugText("one\n");
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "a".
    Platform::OutputDebugText(std::string("a\0b", 3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", std::string("a\0b", 3)}));

    const Platform::DebugOutputSink previous = Platform::SetDebugOutputSink(nullptr);
    EXPECT_TRUE(bool(previous));
    testing::internal::CaptureStderr();
    Platform::OutputDebugText("two\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "two\n");
    EXPECT_EQ(lines.size(), 2u);
}

} // namespace
} // namespace Kesto
