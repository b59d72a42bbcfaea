#pragma once
// What a person sees of the floor and the HUD at one moment, read from what is drawn: the
// customers' bubbles (what each wants, "ready" to order, thinking) and patience meters, the
// cooks' bubbles (working, the finished dish, broken) and tidiness meters, what the heroine
// carries, the stores that show a product, the hints on the screen (their text, their button,
// the floor object their arrow points at) and the conveyor's tokens where their buttons are. It
// reads nothing a player cannot see: no timers, no patience numbers, no tutorial rules.

#include "engine/core/Rect.h"

#include <string>
#include <vector>

class KtBoss;
class KtButton;
class KtCandyWidget;
class KtItem;
class KtMiniGame;
class KtWorker;

namespace PlayTest {

class PlayHarness;

struct SeenGuest
{
    const KtItem* who = nullptr; // the customer (identity only)
    std::string place;           // the place clicked to reach her
    std::string word;            // the bubble: a product code, "ready" or "think"
    int meterPoints = -1;        // the patience meter's points (0..6), -1 when not shown
};

struct SeenCook
{
    KtWorker* cook = nullptr;
    std::string table;   // the table clicked to reach him
    std::string product; // the dish he makes (known from his table)
    std::string word;    // the bubble: "" idle, "working", "broken" or the finished dish's word
    int meterPoints = -1;
    bool Idle() const { return word.empty(); }
    bool Ready() const { return !word.empty() && word != "working" && word != "broken"; }
};

struct SeenStore
{
    std::string name;
    std::string product;
};

struct SeenHint
{
    KtCandyWidget* widget = nullptr;
    std::string name;
    std::u16string text;
    KtCandyWidget* button = nullptr; // its shown button, null when it has none
    // The floor object its arrow points at ("" when it has no arrow or points at none), and
    // whether the arrow points at the conveyor below.
    std::string pointsAt;
    bool pointsAtBelt = false;
    // Where the arrow's tip is across the screen (-1 without an arrow).
    int arrowX = -1;
};

struct SeenToken
{
    KtButton* button = nullptr;
    int kind = 0; // the picture shown
    int x = 0;    // the middle of where it is drawn
    int y = 0;
    int width = 0;
};

struct ScreenView
{
    std::vector<SeenGuest> guests;
    std::vector<SeenCook> cooks;
    std::vector<SeenStore> stores;
    std::vector<SeenHint> hints;
    std::vector<SeenToken> tokens;
    std::string hand1;
    std::string hand2;
    // The heroine walks or works, and how many clicks wait in her queue (each a click of ours).
    bool heroineBusy = false;
    int queued = 0;
    // The HUD's "Skip tutorial" button is shown.
    KtCandyWidget* skipButton = nullptr;
    std::string trashBin;
    std::string washStand;

    const SeenCook* CookFor(const std::string& product) const;
    const SeenStore* StoreFor(const std::string& product) const;
};

// The conveyor: the band along the bottom of the mini-game where its tokens run.
Kesto::IntRect BeltRect(KtMiniGame& miniGame);

// Where a token's button is drawn: its place on the mini-game (a button whose picture has not
// been read yet, with no drawing, counts as the token's size).
Kesto::IntRect TokenRect(KtMiniGame& miniGame, const KtButton& button);

// Where the floor item's shown parts are drawn now (empty when nothing shows).
Kesto::IntRect DrawnRect(const KtItem& item);

// Reads the screen now.
ScreenView LookAtScreen(PlayHarness& play);

// The single dishes of an order code: "0706" is "0700" and "0600"; "0600" is itself.
std::vector<std::string> OrderParts(const std::string& order);

} // namespace PlayTest
