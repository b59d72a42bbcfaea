#pragma once

// The mini-game: a conveyor along the bottom of the HUD on which bonus tokens slide to the left
// end and pack against each other. Three or more settled tokens of one kind side by side leave
// together and apply that kind's chain bonus, stronger for longer chains; the player shapes
// chains by clicking tokens away. A collected chain of a kind whose level task is still open
// flies to the kind's task icon and counts the task down when it lands.
//
// The dialog "minigame" of "cfg\ui.xml"; its children whose names begin with "tray" are the
// token buttons, "effect_elem" the flashes behind leaving tokens and "coin_anim" the coin bursts
// of coin chains. Tokens borrow buttons and flashes from these fixed pools; no widget is created
// during play. The conveyor holds 18 tokens at most: a further one pushes the front token off,
// and its kind comes back at the left end once there is room again.
//
// The tutorial gates it through the level rules: while event 6 is blocked the conveyor neither
// moves nor forms chains, and while event 7 is blocked clicks on tokens are ignored. What it
// reaches of the board (the chain bonus, the task counters, sounds, the escape menu) comes in
// through Hooks.

#include "game/board/ChainBonus.h"
#include "game/board/MiniGameParams.h"
#include "game/board/TokenWidgetPool.h"
#include "game/shell/KtImageHandle.h"
#include "game/ui/KtDialog.h"

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class KtButton;

class KtMiniGame : public KtDialog
{
public:
    static constexpr int kMaxTokens = 18;
    // Every token stands on this line of the dialog; the front token's place is kFrontX.
    static constexpr int kTokenY = 715;
    static constexpr int kFrontX = 17;
    // The flash behind a leaving token sits this far up and left of the token's button.
    static constexpr int kFlashOffsetX = 11;
    static constexpr int kFlashOffsetY = 17;
    // The tutorial's events: a chain bonus (the conveyor's own gate) and every input.
    static constexpr int kTutorialKeyConveyor = 6;
    static constexpr int kTutorialKeyInput = 7;

    // How a token leaves the conveyor.
    enum RemovalCode
    {
        kRemoveHidden = 0,
        kRemoveClicked = 1,
        kRemoveChainCoin = 2,
        kRemoveChainClean = 3,
        kRemoveChainIce = 4,
        kRemoveChainHappy = 5,
        kRemoveChainSpeed = 6,
    };

    struct Hooks
    {
        // The chain bonus of a run of n tokens: strength n - 2.
        std::function<void(int kind, int strength)> applyBonus;
        // The level task of a kind: chains still to collect, chains the level asked for, and one
        // collected chain landing on the task icon.
        std::function<int(int kind)> taskRemaining;
        std::function<int(int kind)> taskLoaded;
        std::function<void(int kind)> countDownTask;
        // The escape menu is on screen: clicks on tokens are ignored.
        std::function<bool()> escapeMenuVisible;
        // Plays a sound by name; without it the services' sound manager plays it.
        std::function<void(const std::string& name)> playSound;
    };

    struct ConveyorToken
    {
        float x = 0.0f;
        KtButton* button = nullptr;
        KtCandyWidget* effect = nullptr;
        int kind = 0;
    };

    struct FlyingToken
    {
        KtButton* button = nullptr;
        int startX = 0;
        int startY = 0;
        int endX = 0;
        int endY = 0;
    };

    struct FlyingTokens
    {
        float elapsed = 0.0f;
        int kind = 0;
        std::vector<FlyingToken> tokens;
    };

    explicit KtMiniGame(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    // Loads the dialog "minigame" below the root of "cfg\ui.xml".
    KtMiniGame(KtCandyWidget* candyParent, const KtUiServices* services, XmlNode uiRoot);
    ~KtMiniGame() override;

    void SetHooks(Hooks hooks) { mHooks = std::move(hooks); }

    // The dialog's own loading; a dialog with fewer than 18 token buttons or flashes logs one
    // "ERROR: " line and plays with what it has.
    void LoadFromXml(XmlNode element) override;
    // Children named "tray..." (buttons), "effect_elem..." and "coin_anim..." join their pools.
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;

    // Reads the level's "partparams" and applies them (ApplyLevelParams).
    void LoadLevelParams(XmlNode level);
    // Takes the weights and the speed, loads each kind's three pictures the first time, and
    // clears the conveyor.
    void ApplyLevelParams(const MiniGameParams& params);
    // The dialog's own, and the fifteen token pictures locked while the dialog is active.
    void Activate() override;
    void Deactivate() override;

    // -1 when no kind has weight, the kind when exactly one has, 5 when several have.
    int GetRandomMode() const;
    // A token of a random kind at the back, never making three of a kind there by itself.
    void AddRandomToken();
    // A token of the kind (0..4), its button enabled or not, at the front or the back.
    void AddToken(int kind, bool enabled, bool atFront);
    // Pushed-off kinds come back, enabled, at the front while there is room (and a free button).
    void FillConveyor();
    // The n-th token from the front (1-based) becomes clickable; nothing when the conveyor
    // holds fewer.
    void TriggerToken(int n);
    // Every token becomes clickable.
    void ReleaseTokens();
    // Every token goes at once; the pushed-off kinds are forgotten. Flying chains land.
    void Clear();
    // A token button's click: ignored while the tutorial blocks input or the escape menu shows.
    void OnButton(int id) override;
    // The token with this button goes ("minigame_hit").
    void ClickToken(KtButton* button);
    // The dialog's own update, then flights, the conveyor's slide and the chains.
    void Update() override;

    const std::vector<ConveyorToken>& GetConveyor() const { return mConveyor; }
    const std::deque<int>& GetPendingKinds() const { return mPendingKinds; }
    const std::vector<FlyingTokens>& GetFlyingChains() const { return mFlyingChains; }
    const MiniGameParams& GetParams() const { return mParams; }
    const TokenWidgetPool<KtButton>& GetButtonPool() const { return mButtonPool; }
    const TokenWidgetPool<KtCandyWidget>& GetEffectPool() const { return mEffectPool; }
    const std::vector<KtCandyWidget*>& GetCoinAnimations() const { return mCoinAnimations; }
    // The kind's picture: 0 normal, 1 pointer over, 2 flash.
    const KtImageHandle& GetPicture(int kind, int which) const
    {
        return mPictures[size_t(kind)][size_t(which)];
    }

private:
    bool IsFlying(const KtButton* button) const;
    // Places a built token; false (the kind waits among the pending kinds) when no button or
    // flash is free.
    bool PlaceToken(int kind, bool enabled, bool atFront);
    // The token at the index leaves the conveyor with its effects; with collect its button is
    // kept moving by the flight record.
    void PlayChainEffects(size_t index, int removalCode, bool collect);
    void UpdateFlights(float dt);
    void LandChain(int kind);
    // The widget named so in the HUD's task panel (or directly in the HUD), or null.
    KtCandyWidget* FindTaskWidget(const std::string& name) const;
    // The widget's position in this dialog's coordinates.
    void PositionInDialog(const KtCandyWidget& widget, int& x, int& y) const;
    void ReplayGhost(int kind);
    void PlaySound(const std::string& name);
    int TaskRemaining(int kind) const;

    Hooks mHooks;
    std::vector<FlyingTokens> mFlyingChains;
    std::vector<ConveyorToken> mConveyor;
    TokenWidgetPool<KtButton> mButtonPool;
    TokenWidgetPool<KtCandyWidget> mEffectPool;
    std::vector<KtCandyWidget*> mCoinAnimations;
    std::deque<int> mPendingKinds;
    MiniGameParams mParams;
    std::array<std::array<KtImageHandle, 3>, kMiniGameKindCount> mPictures;
    bool mPicturesLocked = false;
};
