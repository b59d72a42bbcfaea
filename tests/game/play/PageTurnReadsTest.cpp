// Page turns over screens already shown, on the sample data: the pictures they draw are in
// memory already, so a turn reads nothing from the archives.
#include "engine/graphics/SharedImageRegistry.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakInterface.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// A player in cafe 2 (cafes 1 and 2 open) on the title spread, every frame drawn.
class ShownBook
{
public:
    // The profile has to exist before Start, so that the game comes up with Ann as its player. The
    // recording loader goes in only after the title spread has settled, so pictures loaded for the
    // splash and that spread are not listed in decoded.
    ShownBook() : play(Options())
    {
        ProfileStore& profiles = play.Profiles();
        profiles.Load();
        profiles.CreateProfile(u"Ann", [](PlayerProfile& profile) { profile.progress = 20; });
        play.Start();
        EXPECT_TRUE(play.SkipSplash());
        Settle();
        // The pictures the textures decode, for the failure message.
        play.Engine().GetTextures()->SetLoader([this](const std::string& path) {
            // Only the path is noted; the picture is still loaded by the shared loader, so the
            // game draws as usual.
            decoded.push_back(path);
            return Kesto::SharedImageLoader().LoadImageFile(path);
        });
    }
    static PlayOptions Options()
    {
        PlayOptions options;
        options.drawScreen = true;
        return options;
    }
    KtBoard_MainMenu& Menu() { return *play.Engine().GetMainMenu(); }
    KtBoard_Career& Map() { return *play.Engine().GetCareerMap(); }
    // The single step comes first because a press waits in the deferred queue until the next step.
    // Without it IsTurning could still be false from before the press, and StepUntil would end at
    // once, before the turn had begun.
    void Settle()
    {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !Menu().IsTurning(); }, 300));
        // The buttons of the new page finish appearing.
        EXPECT_TRUE(play.Steps(10));
    }
    void Press(const std::string& screen, const std::string& path)
    {
        ASSERT_TRUE(play.PressButton(screen, path)) << screen << "/" << path;
        Settle();
    }
    // A running count of archive entries opened, so only the difference between two readings means
    // anything. It is 0 when the pak interface is of another type.
    uint64_t ArchiveOpens() const
    {
        auto* pak = dynamic_cast<PakInterface*>(GetPakInterface());
        return pak ? pak->EntryOpens() : 0;
    }

    PlayHarness play;
    std::vector<std::string> decoded;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(KtBoard_MainMenu, ACafeChangeOverTheShownCareerMapReadsNothing)
{
    ShownBook book;
    // With another pak interface ArchiveOpens would stay at 0 and the comparisons below would pass
    // without measuring anything.
    ASSERT_NE(dynamic_cast<PakInterface*>(GetPakInterface()), nullptr);
    book.Press("main_menu", "career");
    ASSERT_EQ(book.Map().GetCafe(), 2);
    // Both spreads once.
    book.Press("career_map", "cafe1_button");
    // The map opened at cafe 2, so going to cafe 1 and back draws both spreads before the counting
    // starts.
    book.Press("career_map", "cafe2_button");
    book.decoded.clear();
    // The book stands at cafe 2 here, so each press is a real change: 2 to 1, 1 to 2, 2 to 1.
    for (const char* cafe : {"cafe1_button", "cafe2_button", "cafe1_button"}) {
        SCOPED_TRACE(cafe);
        const uint64_t before = book.ArchiveOpens();
        book.Press("career_map", cafe);
        EXPECT_EQ(book.ArchiveOpens(), before) << Joined(book.decoded);
        book.decoded.clear();
    }
}

TEST(KtBoard_MainMenu, TurnsBetweenBookScreensAlreadyShownReadNothing)
{
    ShownBook book;
    // Each screen once, there and back.
    const std::pair<const char*, const char*> there[] = {
        {"main_menu", "career"}, {"main_menu", "scores"}, {"main_menu", "help"}, {"main_menu", "survival"}};
    // Paired with the list above by index: back[i] closes the screen that there[i] opened, which
    // returns the book to the title spread for the next pair.
    const std::pair<const char*, const char*> back[] = {
        {"career_map", "back_button"},
        {"hiscores", "close"},
        {"help", "close"},
        {"survival", "survival_dlg/right_page/cancel_button"}};
    // Round 0 may read from the archives, as it shows each screen for the first time; only round 1
    // is checked. The reading is taken before both presses, so it covers the way there and the way
    // back.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(there); ++i) {
            SCOPED_TRACE(std::string(there[i].second) + " round " + std::to_string(round));
            book.decoded.clear();
            const uint64_t before = book.ArchiveOpens();
            book.Press(there[i].first, there[i].second);
            book.Press(back[i].first, back[i].second);
            if (round == 1) {
                EXPECT_EQ(book.ArchiveOpens(), before) << Joined(book.decoded);
            }
        }
    }
}

} // namespace
