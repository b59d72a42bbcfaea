// The hint notes as the screen shows them: the first day's while its tutorial is played to its
// end, and the bonus lessons' while a day is played chain after chain. Each note is drawn whole,
// whether it stands alone or a second note hangs under it, and a note's text keeps clear of its
// button.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/ChainBonus.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/DayOneTutorial.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// The notes' outline: 2 px wide, its left side in the paper's first column, its right side in
// the fifth column from the picture's right (the drop shadow takes the last four).
constexpr uint32_t kOutline = 0x4A2214;
// The rows a rounded corner takes at each end of a side.
constexpr int kCorner = 14;
// The least room between a note's text and its button.
constexpr int kTextGap = 8;
// A hint pops up in a quarter of a second and fades away in less.
constexpr int kSettleUpdates = 30;

uint32_t At(Kesto::MemoryImage& screen, int x, int y)
{
    return screen.GetPixels()[size_t(y) * size_t(screen.GetWidth()) + size_t(x)] & 0xFFFFFF;
}

// Notes that hang one under the other, edge to edge in one column, read as one note.
struct Card
{
    Kesto::IntRect rect;
    std::string names;
};

std::vector<Card> CardsOnScreen(const std::vector<KtCandyWidget*>& shown)
{
    std::vector<Card> notes;
    for (KtCandyWidget* hint : shown)
        if (KtCandyWidget* note = hint->GetChild("note"); note && note->IsVisibleInTree())
            notes.push_back({note->ComputeBoundingRect(), hint->GetName()});
    std::sort(notes.begin(), notes.end(), [](const Card& a, const Card& b) { return a.rect.mY < b.rect.mY; });
    std::vector<Card> cards;
    for (const Card& note : notes) {
        auto under = std::find_if(cards.begin(), cards.end(), [&note](const Card& card) {
            return card.rect.mX == note.rect.mX && card.rect.mWidth == note.rect.mWidth &&
                   card.rect.mY + card.rect.mHeight == note.rect.mY;
        });
        if (under == cards.end()) {
            cards.push_back(note);
            continue;
        }
        under->rect.mHeight += note.rect.mHeight;
        under->names += "+" + note.names;
    }
    return cards;
}

// What is missing of a card's outline: its sides below the top corners down to its bottom
// corners, and its lower edge within its last rows.
std::vector<std::string> GapsInTheOutline(Kesto::MemoryImage& screen, const Card& card)
{
    std::vector<std::string> gaps;
    const Kesto::IntRect& r = card.rect;
    const int bottom = r.mY + r.mHeight;
    for (auto [side, x] : {std::pair{"left", r.mX}, std::pair{"right", r.mX + r.mWidth - 5}})
        for (int y = r.mY + kCorner; y < bottom - kCorner - 4; ++y)
            if (At(screen, x, y) != kOutline) {
                gaps.push_back(card.names + ": its " + side + " side breaks off at row " + std::to_string(y - r.mY));
                break;
            }
    for (int x = r.mX + kCorner; x < r.mX + r.mWidth - 4 - kCorner; ++x) {
        bool edge = false;
        for (int y = bottom - 6; y < bottom; ++y)
            edge = edge || At(screen, x, y) == kOutline;
        if (!edge) {
            gaps.push_back(card.names + ": no lower edge at column " + std::to_string(x - r.mX));
            break;
        }
    }
    return gaps;
}

// The lowest row the hint's text draws on the screen: the pixels that change when it is left
// out of the frame. -1 when it draws nothing.
int LowestTextRow(PlayHarness& play, KtCandyWidget& text)
{
    Kesto::MemoryImage& with = play.DrawFrame();
    const std::vector<uint32_t> shown(with.GetPixels(), with.GetPixels() + size_t(with.GetWidth()) * with.GetHeight());
    text.SetVisible(false);
    Kesto::MemoryImage& without = play.DrawFrame();
    text.SetVisible(true);
    for (int y = without.GetHeight() - 1; y >= 0; --y)
        for (int x = 0; x < without.GetWidth(); ++x)
            if ((shown[size_t(y) * size_t(without.GetWidth()) + size_t(x)] & 0xFFFFFF) != At(without, x, y))
                return y;
    return -1;
}

// After every update: once the hints on the screen have changed and stayed the same long enough
// for a hint to pop up or fade away, the screen is drawn and its notes are looked at.
class NotesWatch
{
public:
    explicit NotesWatch(PlayHarness& play) : mPlay(play)
    {
        mHook = play.AddUpdateHook([this] { Look(); });
    }
    ~NotesWatch() { mPlay.RemoveUpdateHook(mHook); }
    NotesWatch(const NotesWatch&) = delete;
    NotesWatch& operator=(const NotesWatch&) = delete;

    // The cards looked at ("tutorial2+tutorial3"), and the room each hint with a button left
    // between its text and the button.
    const std::set<std::string>& Cards() const { return mCards; }
    const std::map<std::string, int>& TextRoom() const { return mTextRoom; }
    const std::vector<std::string>& Findings() const { return mFindings; }

private:
    void Look()
    {
        const KBoard_Hud* hud = mPlay.Board()->GetHudDialog();
        std::vector<KtCandyWidget*> shown;
        std::string names;
        for (KtCandyWidget* hint : hud->GetHints())
            if (hint->IsVisibleInTree()) {
                shown.push_back(hint);
                names += hint->GetName() + " ";
            }
        if (names != mShown) {
            mShown = names;
            mSettled = 0;
        }
        if (++mSettled != kSettleUpdates)
            return;
        Kesto::MemoryImage& screen = mPlay.DrawFrame();
        for (const Card& card : CardsOnScreen(shown)) {
            if (!mCards.insert(card.names).second)
                continue;
            for (std::string& gap : GapsInTheOutline(screen, card)) {
                const std::string path = ReviewPath("hint_" + card.names + ".png");
                ImageLib::WritePngPixels(path, screen.GetWidth(), screen.GetHeight(), screen.GetPixels());
                mFindings.push_back(gap + ", see " + path);
            }
        }
        for (KtCandyWidget* hint : shown) {
            KtCandyWidget* button = hint->GetChild("ok");
            KtCandyWidget* text = hint->GetChild("text");
            if (!button || !text || !button->IsVisibleInTree() || mTextRoom.count(hint->GetName()))
                continue;
            const int lowest = LowestTextRow(mPlay, *text);
            const int room = button->ComputeBoundingRect().mY - 1 - lowest;
            mTextRoom[hint->GetName()] = room;
            if (lowest < 0 || room < kTextGap) {
                const std::string path = ReviewPath("hint_" + hint->GetName() + ".png");
                Kesto::MemoryImage& again = mPlay.DrawFrame();
                ImageLib::WritePngPixels(path, again.GetWidth(), again.GetHeight(), again.GetPixels());
                mFindings.push_back(hint->GetName() + ": its text ends " + std::to_string(room) +
                                    " px above its button, see " + path);
            }
        }
    }

    PlayHarness& mPlay;
    size_t mHook = 0;
    // The hints on the screen, and for how many updates they have stayed the same.
    std::string mShown;
    int mSettled = 0;
    std::set<std::string> mCards;
    std::map<std::string, int> mTextRoom;
    std::vector<std::string> mFindings;
};

TEST(KtTutorialDialog, EveryNoteOfTheFirstDayDrawsWholeWithItsTextClearOfItsButton)
{
    PlayOptions options;
    options.tutorial = true;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    NotesWatch watch(play);
    TutorialBot bot(play);
    ASSERT_NO_FATAL_FAILURE(PlayDayOneUpToTheRush(bot));
    ASSERT_NO_FATAL_FAILURE(PlayDayOneRushToTheEnd(play, bot));
    play.Steps(20);

    EXPECT_TRUE(watch.Findings().empty()) << ::testing::PrintToString(watch.Findings());
    // The explaining notes of the order and of the guests stand alone a while before the
    // asking note joins them; the rush's praise and the order of two dishes are seen joined.
    for (const char* card : {"tutorial2", "tutorial19", "tutorial19+tutorial20", "tutorial13+tutorial14",
                             "tutorial21a+tutorial22", "tutorial18"})
        EXPECT_TRUE(watch.Cards().count(card)) << card << " not seen; seen " << ::testing::PrintToString(watch.Cards());
    for (const char* hint : {"tutorial9", "tutorial17", "tutorial18", "tutorial20", "tutorial23", "tutorial24"})
        EXPECT_TRUE(watch.TextRoom().count(hint)) << hint << " not seen";
}

// The token a player clicks away next to make a chain of a kind in `kinds`: of the stretches of
// the belt that hold three tokens of such a kind, the one with the fewest other tokens between
// them, and of those the first other token; 0 when there is none. 1-based.
int TokenTowardsAChainOf(const KtMiniGame& miniGame, const std::set<int>& kinds)
{
    const std::vector<KtMiniGame::ConveyorToken>& conveyor = miniGame.GetConveyor();
    const auto clickable = [&conveyor](size_t i) { return conveyor[i].button && !conveyor[i].button->mDisabled; };
    int best = 0;
    size_t fewest = conveyor.size();
    for (size_t first = 0; first < conveyor.size(); ++first) {
        const int kind = conveyor[first].kind;
        if (!kinds.count(kind) || !clickable(first))
            continue;
        std::vector<size_t> others;
        int same = 1;
        for (size_t i = first + 1; i < conveyor.size() && same < 3; ++i) {
            if (!clickable(i))
                break;
            if (conveyor[i].kind == kind)
                ++same;
            else
                others.push_back(i);
        }
        if (same == 3 && !others.empty() && others.size() < fewest) {
            fewest = others.size();
            best = static_cast<int>(others.front()) + 1;
        }
    }
    return best;
}

// A lesson of a chain bonus on the screen, or null.
KtCandyWidget* ShownLesson(KtBoard_Game3& board)
{
    for (KtCandyWidget* hint : board.GetHudDialog()->GetHints())
        if (hint->GetName().rfind("tutorial_bonus_", 0) == 0 && hint->IsVisibleInTree() && !hint->IsHideRunning())
            return hint;
    return nullptr;
}

// The bonus lessons come in the upper left corner of whichever cafe makes a kind's first chain.
// A day of the second cafe, whose belt deals every kind, is played by the floor player, who
// clicks away the tokens between three of a kind whose lesson has not come yet (the sparkles
// have none), reads each lesson a while and presses its button.
TEST(KtTutorialDialog, EveryBonusNoteDrawsWholeWithItsTextClearOfItsButton)
{
    // The program remembers the lessons it gave for as long as it runs.
    ForgetExplainedBonuses();
    // The lessons are the tutorial's: a session without it gives none.
    PlayOptions options;
    options.tutorial = true;
    options.seed = 2;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(17));
    KtBoard_Game3& board = *play.Board();
    KtMiniGame* miniGame = board.GetMiniGame();
    ASSERT_NE(miniGame, nullptr);
    NotesWatch watch(play);
    FloorBot bot(play);
    const std::map<int, std::string> lessonOf = {{kMiniGameCoin, "tutorial_bonus_coin"},
                                                 {kMiniGameHappy, "tutorial_bonus_happy"},
                                                 {kMiniGameSpeed, "tutorial_bonus_speed"},
                                                 {kMiniGameIce, "tutorial_bonus_ice"}};
    std::set<int> wanted = {kMiniGameCoin, kMiniGameHappy, kMiniGameSpeed, kMiniGameIce};
    int wait = 0;
    for (int i = 0; i < 40000 && !wanted.empty() && board.IsPlaying(); ++i) {
        if (KtCandyWidget* lesson = ShownLesson(board)) {
            for (const auto& [kind, name] : lessonOf)
                if (name == lesson->GetName())
                    wanted.erase(kind);
            ASSERT_TRUE(play.Steps(150));
            ASSERT_TRUE(play.PressWidget(lesson->GetName() + " ok", lesson->GetChild("ok")));
            ASSERT_TRUE(play.Steps(50));
            continue;
        }
        // A click away lets the tokens slide together before the next one.
        if (wait > 0) {
            --wait;
        } else if (const int token = TokenTowardsAChainOf(*miniGame, wanted); token != 0) {
            ASSERT_TRUE(play.PressWidget("token " + std::to_string(token),
                                         miniGame->GetConveyor()[size_t(token - 1)].button));
            wait = 100;
        }
        ASSERT_TRUE(bot.ServeWaiting());
    }

    EXPECT_TRUE(watch.Findings().empty()) << ::testing::PrintToString(watch.Findings());
    for (const auto& [kind, name] : lessonOf) {
        EXPECT_TRUE(watch.Cards().count(name)) << name << " not seen; seen " << ::testing::PrintToString(watch.Cards());
        EXPECT_TRUE(watch.TextRoom().count(name)) << name << " not seen";
    }
}

} // namespace
