/*
 * Acts on the tutorial in a check, click, wait pattern: an action first tests that it can be
 * taken, sends the click through the harness, then steps the game until a visible change proves
 * the click took effect. The index from Rule() is the yardstick for most waits, while queued
 * clicks watch the heroine and token clicks watch the conveyor. A failed check or an expired wait
 * returns false, so callers must test each result before going on.
 */
#include "tests/game/play/harness/TutorialBot.h"

#include "engine/widgets/WidgetManager.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtMoveItem.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/ScreenView.h"

#include <algorithm>

namespace PlayTest {

namespace {

// Updates a hint's pop-up effect takes before its button is pressed (half a second).
constexpr int kHintSettleUpdates = 50;

} // namespace

// The board reference is bound once, so the bot must not be used after that board is gone.
TutorialBot::TutorialBot(PlayHarness& play) : mPlay(play), mBoard(*play.Board())
{}

bool TutorialBot::ClickFloor(const std::string& item)
{
    // Where a hint covers the item, she clicks a part of it that shows; a hint still playing its
    // closing effect over the whole item is waited for.
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(&mPlay.Engine());
    const Kesto::Widget* board = &mBoard;
    // A point counts as showing when the topmost widget there is the board itself; without a
    // manager every point passes.
    const auto shows = [manager, board](int x, int y) {
        int localX = 0;
        int localY = 0;
        return !manager || manager->FindWidgetAt(x, y, &localX, &localY) == board;
    };
    int x = 0;
    int y = 0;
    // This only waits for a showing point. The x and y found are dropped, as ClickItem picks its
    // own point with the same filter.
    if (!mPlay.StepUntil([&] { return mPlay.PointOnItem(item, &x, &y, shows); }, kHintSettleUpdates))
        return false;
    return mPlay.ClickItem(item, shows);
}

TutorialDirector& TutorialBot::Director() const
{
    return mBoard.GetTutorial();
}

KtMiniGame* TutorialBot::MiniGame() const
{
    return mBoard.GetMiniGame();
}

// Gives -1 when the script is not running, so WaitRule(-1) waits for the tutorial to end.
int TutorialBot::Rule() const
{
    return Director().IsRunning() ? Director().GetRuleIndex() : -1;
}

bool TutorialBot::WaitRule(int index, int maxUpdates)
{
    return mPlay.StepUntil([this, index] { return Rule() == index; }, maxUpdates);
}

bool TutorialBot::ClickQueued(const std::string& item)
{
    auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine());
    if (!heroine || !Director().IsItemAllowed(item))
        return false;
    // Both values are taken before the click, since either may change: a click that sets an idle
    // heroine walking can leave the queue at 0 and flip only the moving flag.
    const size_t queued = heroine->GetQueue().size();
    const bool moving = heroine->IsMoving();
    if (!ClickFloor(item))
        return false;
    return mPlay.StepUntil(
        [heroine, queued, moving] {
            return heroine->GetQueue().size() != queued || heroine->IsMoving() != moving;
        },
        5);
}

bool TutorialBot::ClickReleased(const std::string& item, int next)
{
    if (!Director().IsItemAllowed(item) || !ClickFloor(item))
        return false;
    return WaitRule(next, 5);
}

bool TutorialBot::PressHint(const std::string& hint)
{
    KBoard_Hud* hud = mBoard.GetHudDialog();
    KtCandyWidget* dialog = hud ? hud->GetHint(hint) : nullptr;
    if (!dialog || !mPlay.StepUntil([dialog] { return dialog->IsVisibleInTree(); }, 3000))
        return false;
    const int rule = Rule();
    mPlay.Steps(kHintSettleUpdates);
    // If the script moved on by itself during the settling steps, the hint no longer belongs to
    // the current rule and is not pressed.
    if (Rule() != rule)
        return false;
    if (!mPlay.PressWidget(hint + "/ok", dialog->GetChild("ok")))
        return false;
    return mPlay.StepUntil([this, rule] { return Rule() != rule; }, 5);
}

bool TutorialBot::ClickToken(int position)
{
    KtMiniGame* miniGame = MiniGame();
    // The lower bound matters: position 0 would pass the size check and then wrap to a huge index.
    if (!miniGame || position < 1 || size_t(position) > miniGame->GetConveyor().size())
        return false;
    KtButton* button = miniGame->GetConveyor()[size_t(position - 1)].button;
    if (!button || button->mDisabled)
        return false;
    // A token that has just come on slides in from the right: it is clicked once all of it shows.
    Kesto::IntRect rect;
    // The rectangle is refreshed at each try, so the click below uses the latest place. A token 60
    // wide at x 980 ends at 1040 and is waited for until x is 964 or less.
    if (!mPlay.StepUntil(
            [&] {
                rect = TokenRect(*miniGame, *button);
                return rect.mX >= 0 && rect.mX + rect.mWidth <= 1024;
            },
            1500))
        return false;
    mPlay.Click(rect.mX + rect.mWidth / 2, rect.mY + rect.mHeight / 2);
    // Her work may put more tokens on meanwhile: the clicked one must have gone.
    return mPlay.StepUntil(
        [miniGame, button] {
            const auto& conveyor = miniGame->GetConveyor();
            return std::none_of(conveyor.begin(), conveyor.end(),
                                [button](const KtMiniGame::ConveyorToken& token) { return token.button == button; });
        },
        5);
}

// One character stands for one token, so index 2 of the string is the token ClickToken(3) takes;
// without a mini-game it is empty.
std::string TutorialBot::ConveyorKinds() const
{
    std::string kinds;
    if (const KtMiniGame* miniGame = MiniGame())
        for (const auto& token : miniGame->GetConveyor())
            kinds += char('0' + token.kind);
    return kinds;
}

// Applies the same button test as ClickToken, so a '0' marks a token that ClickToken refuses.
std::string TutorialBot::EnabledTokens() const
{
    std::string flags;
    if (const KtMiniGame* miniGame = MiniGame())
        for (const auto& token : miniGame->GetConveyor())
            flags += token.button && !token.button->mDisabled ? '1' : '0';
    return flags;
}

} // namespace PlayTest
