#include "tests/game/play/harness/ScreenView.h"

#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/effects/AnimTrack.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPeriodItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtStatus_Bubble.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/KtStatus_HP_Worker.h"
#include "game/floor/KtWorker.h"
#include "game/floor/WorkerParams.h"
#include "game/ui/AnimClipFile.h"
#include "game/ui/KtAnimController.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtText.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <map>

namespace PlayTest {

namespace {

bool Shown(KtCandyWidget* widget)
{
    return widget && widget->IsVisibleInTree();
}

// The stores and machines she takes a product from.
bool IsStore(const KtItem& item)
{
    const std::string& name = item.GetName();
    return item.NameStartsWith("material") || name == "candymachine" || name == "colamachine" ||
           name == "coffeemachine" || name == "super_material";
}

// The floor object under a point, among those that take a click.
std::string PickAt(int x, int y)
{
    for (const auto& [name, item] : GetPickItemRegistry())
        if (item && item->IsVisible() && item->HitTest(x, y))
            return name;
    return {};
}

// A token's size on the conveyor.
constexpr int kTokenSize = 50;

// The top of the conveyor's band in the mini-game (its tokens stand at 715).
constexpr int kBeltTop = 705;

// Follows the hint's arrow from its tip to the first floor object (or the conveyor) below it:
// every hint's arrow is drawn pointing down, wherever its note stands (above it, beside it, or
// below it when the note hangs under an explaining note).
void FollowArrow(KtBoard_Game3& board, SeenHint& hint)
{
    KtCandyWidget* arrow = hint.widget->GetChild("arrow");
    if (!Shown(arrow))
        return;
    const Kesto::IntRect a = arrow->ComputeBoundingRect();
    const int x = a.mX + a.mWidth / 2;
    hint.arrowX = x;
    int y = a.mY + a.mHeight;
    Kesto::IntRect belt{0, 0, 0, 0};
    if (KtMiniGame* miniGame = board.GetMiniGame(); miniGame && miniGame->IsVisibleInTree())
        belt = BeltRect(*miniGame);
    for (int step = 0; step < 60 && y >= 0 && y < 768; ++step, y += 4) {
        if (belt.mWidth > 0 && x >= belt.mX && x < belt.mX + belt.mWidth && y >= belt.mY &&
            y < belt.mY + belt.mHeight) {
            hint.pointsAtBelt = true;
            return;
        }
        if (std::string name = PickAt(x, y); !name.empty()) {
            hint.pointsAt = name;
            return;
        }
    }
}

} // namespace

Kesto::IntRect BeltRect(KtMiniGame& miniGame)
{
    const Kesto::IntRect dialog = miniGame.ComputeBoundingRect();
    return Kesto::IntRect(dialog.mX, dialog.mY + kBeltTop, dialog.mWidth, dialog.mHeight - kBeltTop);
}

Kesto::IntRect TokenRect(KtMiniGame& miniGame, const KtButton& button)
{
    const Kesto::IntRect dialog = miniGame.ComputeBoundingRect();
    const int width = button.mWidth > 0 ? button.mWidth : kTokenSize;
    const int height = button.mHeight > 0 ? button.mHeight : kTokenSize;
    return Kesto::IntRect(dialog.mX + button.mX, dialog.mY + button.mY, width, height);
}

Kesto::IntRect DrawnRect(const KtItem& item)
{
    Kesto::IntRect all;
    for (const KtItemPart* part : item.GetParts()) {
        if (!part || !part->IsVisible() || !part->GetController())
            continue;
        const KtAnimClip* clip = part->GetController()->GetCurrentClip();
        const KtAnimFrame* frame = part->GetController()->GetCurrentFrameData();
        if (!clip || !frame || frame->width <= 0 || frame->height <= 0)
            continue;
        const ItemPoint anchor = item.ScreenPoint(part->GetPoint());
        const int x = anchor.x + (part->IsMirrored() ? clip->canvasWidth - frame->width - frame->offsetX
                                                     : frame->offsetX);
        const Kesto::IntRect rect(x, anchor.y + frame->offsetY, frame->width, frame->height);
        all = all.IsEmpty() ? rect : all.Union(rect);
    }
    return all;
}

std::vector<std::string> OrderParts(const std::string& order)
{
    if (order.size() != 4)
        return {order};
    std::vector<std::string> parts{order.substr(0, 2) + "00"};
    if (order.compare(2, 2, "00") != 0)
        parts.push_back(order.substr(2, 2) + "00");
    return parts;
}

const SeenCook* ScreenView::CookFor(const std::string& product) const
{
    for (const SeenCook& cook : cooks)
        if (cook.product == product)
            return &cook;
    return nullptr;
}

const SeenStore* ScreenView::StoreFor(const std::string& product) const
{
    for (const SeenStore& store : stores)
        if (store.product == product)
            return &store;
    return nullptr;
}

ScreenView LookAtScreen(PlayHarness& play)
{
    ScreenView view;
    KtBoard_Game3* board = play.Board();
    if (!board)
        return view;
    if (auto* boss = dynamic_cast<KtBoss*>(GetHeroine())) {
        view.hand1 = boss->GetHand1();
        view.hand2 = boss->GetHand2();
        view.heroineBusy = boss->IsMoving() || boss->IsBusy();
        view.queued = int(boss->GetQueue().size());
    }
    // The meters by owner, then the bubbles.
    std::map<const KtItem*, int> guestMeters;
    std::map<const KtItem*, int> cookMeters;
    for (KtItem* item : GetItemList()) {
        if (!item || !item->IsVisible())
            continue;
        if (auto* meter = dynamic_cast<KtStatus_HP_Client*>(item); meter && meter->IsShown())
            guestMeters[meter->GetOwner()] = meter->GetPoints();
        else if (auto* tidy = dynamic_cast<KtStatus_HP_Worker*>(item); tidy && tidy->GetOwner())
            cookMeters[tidy->GetOwner()] = tidy->GetPoints();
    }
    std::map<const KtItem*, std::string> bubbles;
    for (KtItem* item : GetItemList())
        if (auto* bubble = dynamic_cast<KtStatus_Bubble*>(item);
            bubble && bubble->IsVisible() && bubble->IsShown() && bubble->GetOwner())
            bubbles[bubble->GetOwner()] = bubble->GetShownWord();
    for (KtClient* client : GetPresentClients()) {
        if (!client || !client->IsVisible() || !client->GetPlace())
            continue;
        const auto bubble = bubbles.find(client);
        if (bubble == bubbles.end())
            continue;
        SeenGuest guest;
        guest.who = client;
        guest.place = client->GetPlace()->GetName();
        guest.word = bubble->second;
        if (const auto meter = guestMeters.find(client); meter != guestMeters.end())
            guest.meterPoints = meter->second;
        view.guests.push_back(std::move(guest));
    }
    for (const auto& [name, worker] : GetWorkerMap()) {
        if (!worker || !worker->IsEnabled() || !worker->IsVisible() || !worker->GetTable() ||
            !worker->GetParams())
            continue;
        SeenCook cook;
        cook.cook = worker;
        cook.table = worker->GetTable()->GetName();
        cook.product = worker->GetParams()->product;
        if (const auto bubble = bubbles.find(worker); bubble != bubbles.end())
            cook.word = bubble->second;
        if (const auto meter = cookMeters.find(worker); meter != cookMeters.end())
            cook.meterPoints = meter->second;
        view.cooks.push_back(std::move(cook));
    }
    for (const auto& [name, item] : GetPickItemRegistry()) {
        if (!item || !item->IsVisible())
            continue;
        if (item->NameStartsWith("trash_bin") && view.trashBin.empty())
            view.trashBin = name;
        else if (name == "wash_stand")
            view.washStand = name;
        else if (IsStore(*item) && item->IsEnabled() && !item->GetProductCode().empty()) {
            // A machine shows its product only once it has made it.
            if (const auto* machine = dynamic_cast<const KtPeriodItem*>(item);
                machine && machine->GetState() != KtPeriodItem::kReady)
                continue;
            view.stores.push_back({name, item->GetProductCode()});
        }
    }
    if (KBoard_Hud* hud = board->GetHudDialog()) {
        for (KtCandyWidget* widget : hud->GetHints()) {
            if (!Shown(widget))
                continue;
            SeenHint hint;
            hint.widget = widget;
            hint.name = widget->GetName();
            if (KtCandyWidget* text = widget->GetChild("text"); text && text->AsText())
                hint.text = text->AsText()->GetShownText();
            if (KtCandyWidget* ok = widget->GetChild("ok"); Shown(ok))
                hint.button = ok;
            FollowArrow(*board, hint);
            view.hints.push_back(std::move(hint));
        }
        KtCandyWidget* panel = hud->GetChild("skip_tutorial_dlg");
        KtCandyWidget* skip = panel ? panel->GetChild("skip") : nullptr;
        if (Shown(skip))
            view.skipButton = skip;
    }
    if (KtMiniGame* miniGame = board->GetMiniGame(); miniGame && miniGame->IsVisibleInTree())
        for (const auto& token : miniGame->GetConveyor())
            if (token.button && token.button->IsVisibleInTree()) {
                const Kesto::IntRect rect = TokenRect(*miniGame, *token.button);
                // Only a token all on the screen is seen whole (one sliding in is still coming).
                if (rect.mX >= 0 && rect.mX + rect.mWidth <= 1024)
                    view.tokens.push_back({token.button, token.kind, rect.mX + rect.mWidth / 2,
                                           rect.mY + rect.mHeight / 2, rect.mWidth});
            }
    return view;
}

} // namespace PlayTest
