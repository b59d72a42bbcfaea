#include "tests/game/play/harness/HintArrows.h"

#include "engine/core/Rect.h"
#include "engine/widgets/WidgetManager.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtStatus_Bubble.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCandyWidget.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/ScreenView.h"

namespace PlayTest {

namespace {

// A finding stands this many updates before it counts (the moment a step changes does not).
constexpr int kStandUpdates = 20;
// How far below its tip an arrow is followed, in pixels.
constexpr int kReach = 240;

bool Contains(const Kesto::IntRect& rect, int x, int y)
{
    return x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY && y < rect.mY + rect.mHeight;
}

// Where the widget is laid out on the screen, its parents' pop-up or other effects aside.
Kesto::IntRect LaidOutRect(const KtCandyWidget& widget)
{
    Kesto::IntRect rect = widget.GetStoredRect();
    for (const KtCandyWidget* parent = widget.GetCandyParent(); parent; parent = parent->GetCandyParent()) {
        rect.mX += parent->GetStoredRect().mX;
        rect.mY += parent->GetStoredRect().mY;
    }
    return rect;
}

// The objects the running lesson steers: those its rules hold back at some step.
std::set<std::string> SteeredObjects(const TutorialDirector& director)
{
    std::set<std::string> names;
    const TutorialScript* script = director.GetScript();
    if (!script)
        return names;
    const auto add = [&names](const TutorialRule& rule) {
        for (std::string& name : SplitString(rule.blockItems, ';'))
            names.insert(std::move(name));
    };
    for (const TutorialRule& rule : script->rules) {
        add(rule);
        for (const TutorialRule& alternative : rule.alternatives)
            add(alternative);
    }
    return names;
}

// The floor object a click at the point goes to, as the board picks it (where hit regions
// overlap, the name that sorts last), or null.
KtPickItem* PickedAt(int x, int y)
{
    const std::map<std::string, KtPickItem*>& items = GetPickItemRegistry();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->second && it->second->HitTest(x, y) && it->second->IsPickable(true))
            return it->second;
    return nullptr;
}

} // namespace

void HintArrows::Check()
{
    KtBoard_Game3* board = mPlay.Board();
    KBoard_Hud* hud = board ? board->GetHudDialog() : nullptr;
    if (!hud)
        return;
    TutorialDirector& director = board->GetTutorial();
    KtMiniGame* miniGame = board->GetMiniGame();
    if (miniGame && !miniGame->IsVisibleInTree())
        miniGame = nullptr;
    std::map<const void*, int> belt;
    if (miniGame)
        for (const KtMiniGame::ConveyorToken& token : miniGame->GetConveyor())
            if (token.button)
                belt[token.button] = token.button->mX;
    const bool beltStill = belt == mBelt;
    const std::map<const void*, int> before = std::move(mBelt);
    mBelt = belt;
    const Kesto::IntRect band = miniGame ? BeltRect(*miniGame) : Kesto::IntRect{0, 0, 0, 0};
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(&mPlay.Engine());
    const std::set<std::string> steered = SteeredObjects(director);
    // A click on the floor at the point: no widget over it, an object picked there, one the
    // board hands to the heroine now, and one the lesson steers.
    const auto floorTakes = [&](int x, int y) {
        int localX = 0;
        int localY = 0;
        if (manager && manager->FindWidgetAt(x, y, &localX, &localY) != board)
            return false;
        const KtPickItem* item = PickedAt(x, y);
        return item && board->TakesClickOn(*item) && steered.contains(item->GetName());
    };

    std::set<std::string> now;
    for (KtCandyWidget* hint : hud->GetHints()) {
        if (!hint || !hint->IsVisibleInTree() || hint->IsHideRunning())
            continue;
        KtCandyWidget* arrow = hint->GetChild("arrow");
        if (!arrow || !arrow->IsVisibleInTree())
            continue;
        const Kesto::IntRect a = LaidOutRect(*arrow);
        const int x = a.mX + a.mWidth / 2;
        std::string what;
        bool taken = false;
        // On the belt: judged once what is under the arrow stands (a token still on its way is
        // not there yet).
        bool settled = true;
        for (int y = a.mY + a.mHeight; y < a.mY + a.mHeight + kReach && y < 768 && what.empty(); y += 2) {
            if (band.mWidth > 0 && Contains(band, x, y)) {
                settled = beltStill;
                what = "an empty part of the belt";
                for (const KtMiniGame::ConveyorToken& token : miniGame->GetConveyor()) {
                    if (!token.button || !token.button->IsVisibleInTree())
                        continue;
                    const Kesto::IntRect rect = TokenRect(*miniGame, *token.button);
                    if (x >= rect.mX && x < rect.mX + rect.mWidth) {
                        what = "a token of kind " + std::to_string(token.kind) +
                               (token.button->mDisabled ? " (disabled)" : "");
                        taken = !token.button->mDisabled &&
                                director.IsEventAllowed(TutorialEventKey::AllInput);
                        const auto was = before.find(token.button);
                        settled = was != before.end() && was->second == token.button->mX;
                        break;
                    }
                }
                break;
            }
            // A bubble or a patience meter drawn over the floor is what the person clicks.
            for (const KtItem* item : GetItemList()) {
                if (!item || !item->IsVisible())
                    continue;
                const auto* bubble = dynamic_cast<const KtStatus_Bubble*>(item);
                const auto* meter = dynamic_cast<const KtStatus_HP_Client*>(item);
                if (((bubble && bubble->IsShown()) || (meter && meter->IsShown())) &&
                    Contains(DrawnRect(*item), x, y)) {
                    what = item->GetName();
                    break;
                }
            }
            if (what.empty())
                if (const KtPickItem* item = PickedAt(x, y))
                    what = item->GetName();
            if (!what.empty())
                taken = floorTakes(x, y);
        }
        if (!settled)
            continue;
        mJudged.insert(hint->GetName());
        if (!taken)
            now.insert(hint->GetName() + "'s arrow stands over " + (what.empty() ? "nothing" : what) +
                       ", where a click is not taken");
    }
    for (auto it = mStanding.begin(); it != mStanding.end();)
        it = now.count(it->first) ? std::next(it) : mStanding.erase(it);
    for (const std::string& finding : now)
        if (++mStanding[finding] >= kStandUpdates)
            mFindings.insert(finding);
}

} // namespace PlayTest
