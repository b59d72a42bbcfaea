#pragma once

// The game board: the full-screen widget on which a level is played. It owns a level's life
// cycle (loading on a worker thread, reset, the per-update step, the two-second finish, clearing),
// the player's clicks on the floor, the money counter and the survival stages, the customer flow,
// one route mover per walking character and the z-order solver. The concrete board fills the
// hooks with the game's rules.
//
// Threads: everything runs on the main thread except the level build (LoadLevel), which runs on
// the level-loading thread while the board is hidden and not playing. StartLevel stops play and
// clears the old level on the main thread before the worker starts, so the worker only builds;
// the main thread touches the new level only after the worker has raised the load-done flag.
// A start during a load and the board's shutdown wait for the worker first.

#include "engine/graphics/SharedImage.h"
#include "engine/widgets/DrawnPieces.h"
#include "game/board/BoardHost.h"
#include "game/board/ClientFlow.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ZOrderSolver.h"
#include "game/shell/GameClock.h"
#include "game/ui/KtCandyWidget.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Kesto {
class DrawRecorder;
class Font;
class Graphics;
} // namespace Kesto
class KtItem;
class KtItemPart;
class KtPickItem;
class RouteMover;

// The items that join the floor when a survival stage begins.
struct SurvivalStage
{
    int number = 0;
    std::vector<KtItem*> items;
};

class KtBoard_Game : public KtCandyWidget, public ItemBoard
{
public:
    explicit KtBoard_Game(const KtUiServices* services = nullptr);
    ~KtBoard_Game() override;

    // ---- Hooks --------------------------------------------------------------------------------
    virtual bool IsComixShown() { return false; }
    // Worker thread (or the caller's, when loading synchronously): builds the level.
    virtual void LoadLevel(int level, bool survival);
    // Main thread, once the level is built: the load screen goes, the level is reset and plays.
    virtual void FinishLoading();
    // Both customer queues are done.
    virtual bool IsLevelOver();
    virtual void OnLevelOver() {}
    // Main thread: a started level could not be built from its documents; the load screen is
    // gone and nothing of the level remains. `error` names the document and what is wrong.
    virtual void OnLevelLoadFailed(const std::string& error) {}
    virtual void OnLevelStart() = 0;
    virtual void OnLevelFinished() = 0;
    virtual void OnStopPlaying() = 0;
    virtual void LoadLevelData(XmlNode sceneRoot, XmlNode level) = 0;
    virtual void UnloadLevelData() = 0;
    virtual void OnItemClicked(KtPickItem* item) = 0;
    // Whether a click on the item would be handed on now (the concrete board's rules may drop
    // it).
    virtual bool TakesClickOn(const KtPickItem& item) const { return true; }
    virtual void OnCancelClicks() = 0;
    virtual void UpdateLevelRules() = 0;
    virtual void LoadConfig(XmlNode cfgRoot) = 0;
    virtual void UnloadConfig() = 0;
    virtual void OnMoneyChanged() = 0;
    virtual void OnStageAdvanced() = 0;
    virtual bool SpawnClient(ClientEvent& event) = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    // Hands due arrivals of the customer flow to SpawnClient.
    virtual void UpdateClientFlow();

    // ---- Widget -------------------------------------------------------------------------------
    // The candy widget's update, then UpdateGame.
    void Update() override;
    // The floor's parts in drawing order; the board draws nothing of its own.
    void Draw(Kesto::Graphics* g) override;
    // Records what each part would draw now and names the screen areas of the parts that draw
    // otherwise than at the last repaint (where they were and where they are), so a level
    // repaints only those; the whole board when there is no record to compare with.
    void CheckDrawChanges() override;
    void KeyDown(int key) override {}
    void KeyUp(int key) override {}
    void MouseMove(int x, int y) override { UpdateHover(x, y); }
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownEncoded(int x, int y, int codedCount) override
    {
        Kesto::Widget::MouseDownEncoded(x, y, codedCount);
    }
    void MouseUpEncoded(int x, int y, int codedCount) override
    {
        Kesto::Widget::MouseUpEncoded(x, y, codedCount);
    }
    void MouseDrag(int x, int y) override {}
    // The parent container gives the board the focus when it shows and takes it when it hides.
    void BeforeShow() override;
    void BeforeHide() override;
    // The board locks no textures.
    void Activate() override {}
    void Deactivate() override {}

    // ---- Level life cycle ---------------------------------------------------------------------
    // Reads "cfg\cfg.xml" for the concrete board (LoadConfig); once, after construction.
    void LoadGameConfig();
    // Stops and clears the current level, hides the board, shows the load screen and builds the
    // level on the worker thread (on the calling thread when loading synchronously). The level
    // plays once FinishLoading has run (the application calls it in the step after the build).
    void StartLevel(int level, bool survival);
    void NextLevel() { StartLevel(mLevelNumber + 1, mSurvival); }
    void RestartLevel() { StartLevel(mLevelNumber, mSurvival); }
    // Builds levels on the calling thread instead of a worker (tests and tools).
    void SetSynchronousLoading(bool synchronous) { mSynchronousLoading = synchronous; }
    bool IsSynchronousLoading() const { return mSynchronousLoading; }
    // Main thread: FinishLoading when a started level has been built. True when it ran.
    bool PollLoading();
    // Waits for the level-loading worker, when one runs.
    void JoinLoadingThread();

    void StopPlaying();
    void FinishLevel();
    // Counted pause: the first Pause pauses the "game" sound group, the matching Resume resumes it.
    void Pause();
    void Resume();
    int AddMoney(int delta);
    bool IsPlaying() const { return mPlaying; }
    // Playing, not paused, the application active, the board visible and no question box open.
    bool CanPlay() const;
    void QueueClick(KtPickItem* item);
    float GetStageProgress() const;
    void MarkZOrderDirty() override
    {
        mZOrderDirty = true;
        NoteFloorMayChange();
    }
    // ---- What the items ask of the board ------------------------------------------------------
    // Frame images an item part gave up; released once the next level's objects hold theirs.
    void DeferImageRelease(Kesto::SharedImageHandle image) override;
    void AddPart(KtItemPart* part, bool movable) override;
    void AddZOverPart(KtItemPart* part) override;
    void SolveZOrder() override { mZOrder.Solve(); }
    void AttachAfter(KtItemPart* movable, KtItemPart* part) override;
    // The walk graphs of a walking character ("boss"); null for other names.
    RouteMover* GetRouteMover(const std::string& name) const override;
    // At application exit: the level, the released images and the configuration go.
    void Shutdown();
    // The application running the board (the load screen, its boxes); null: none, the board
    // shows no load screen and no box holds it. Not owned.
    void SetHost(BoardHost* host) { mHost = host; }

    // ---- State ----------------------------------------------------------------------------------
    // A level start is in progress (from StartLevel to the end of FinishLoading).
    bool IsLoading() const { return mLoading.load(); }
    // The worker has built the level that is loading.
    bool IsLoadDone() const { return mLoadDone.load(); }
    int GetLevelNumber() const { return mLevelNumber; }
    bool GetSurvival() const { return mSurvival; }
    int GetMoneyValue() const { return mMoney; }
    int GetStageCounter() const { return mStage; }
    int GetPauseCount() const { return mPauseCount; }
    bool IsFinishPending() const { return mFinishPending; }
    bool IsStageListInStep() const { return mStageListInStep; }
    float GetElapsedTime() const { return mElapsedTime; }
    const std::string& GetOnStartComix() const { return mOnStartComix; }
    const std::string& GetOnFinishComix() const { return mOnFinishComix; }
    KtPickItem* GetHoveredItem() const { return mHoveredItem; }
    const std::list<KtPickItem*>& GetClickQueue() const { return mClickQueue; }
    const std::vector<SurvivalStage>& GetSurvivalStages() const { return mStages; }
    size_t GetReleasedImageCount() const { return mReleasedImages.size(); }
    ClientFlow& GetClientFlow() { return mFlow; }
    const ClientFlow& GetClientFlow() const { return mFlow; }
    ZOrderSolver& GetZOrderSolver() { return mZOrder; }
    // Developer mode only: stores "name: value" (the value formatted like printf) as the watch
    // line of that name.
    void SetWatchValue(const char* name, const char* format, ...);
    const std::map<std::string, std::string>& GetWatchValues() const { return mWatchValues; }
    // The developer overlay, drawn after the floor in developer mode: with z-lines, the lines of
    // the drawn static parts in (250, 250, 150) and the heroine's reference line in
    // (255, 50, 50); with watch values, one text line per value from the top left.
    void DrawDeveloperOverlay(Kesto::Graphics& g, bool zOrderLines, bool watchValues);
    bool IsZOrderDirty() const { return mZOrderDirty; }

protected:
    BoardHost* GetHost() const { return mHost; }
    // The per-update step of the level (from Update).
    void UpdateGame();
    // Calls visit for each part the floor draws, in drawing order (the order solved first when
    // it is out of date).
    template <typename Visit> void ForEachDrawnPart(Visit visit);
    // The clickable item under the mouse; highlights it and sets the cursor.
    void UpdateHover(int x, int y);
    void NextStage();
    // Reads the survival stages of the level element.
    void LoadStages(XmlNode level);
    // Drops the current level (nothing when none is loaded).
    void ClearLevel();
    // Main thread, after loading: the level starts from its beginning.
    void ResetLevel();
    // Everything a level built: stages, walk graphs, drawing order, items, flow, level data.
    void DiscardLevelContent();
    // The worker's body: LoadLevel; an exception ends the load with an empty level.
    void LoadingThreadProc(int level, bool survival);
    // Drops the frame images earlier levels gave up.
    void ReleaseDeferredImages();
    void TraceFlag(const char* name, bool value) const;
    // Stores a watch line as it is (SetWatchValue without the developer-mode gate).
    void StoreWatchValue(const std::string& name, const std::string& line) { mWatchValues[name] = line; }

    std::map<std::string, std::string> mWatchValues;
    std::string mOnStartComix;
    std::string mOnFinishComix;
    bool mPlaying = false;
    int mPauseCount = 0;
    int mLevelNumber = 0;
    bool mFinishPending = false;
    GameTimeout mFinishDelay{true};
    int mStartLevel = 0;
    bool mStartSurvival = false;
    float mElapsedTime = 0.0f;
    std::vector<SurvivalStage> mStages;
    bool mSurvival = false;
    int mStage = 1;
    size_t mNextStage = 0;
    bool mStageListInStep = true;
    // The depth grid is allocated once, with the board.
    ZOrderSolver mZOrder;
    bool mZOrderDirty = false;
    KtPickItem* mHoveredItem = nullptr;
    std::list<KtPickItem*> mClickQueue;
    std::vector<Kesto::SharedImageHandle> mReleasedImages;
    int mMoney = 0;
    int mStageStartMoney = 0;
    ClientFlow mFlow;
    std::map<std::string, std::unique_ptr<RouteMover>> mRouteMovers;
    // A floor part may draw differently at the next repaint (see mFloorChanges).
    void NoteFloorMayChange() { ++mFloorChanges; }

private:
    BoardHost* mHost = nullptr;
    std::atomic<bool> mLoading{false};
    std::atomic<bool> mLoadDone{false};
    // Why the level being built cannot be played ("" when it can); written by the build before
    // mLoadDone, read once it is done.
    std::string mLoadError;
    bool mSynchronousLoading = false;
    std::thread mLoadingThread;
    // The developer overlay's font, made when first needed.
    std::unique_ptr<Kesto::Font> mWatchFont;
    // What each part drew at the last repaint, and that repaint's change count.
    Kesto::DrawnPieces mDrawnPieces;
    uint32_t mPiecesCheck = 0;
    // Counts the steps that may change how a floor part draws: a played update, the pointer
    // over the board, a pause, a level's start or end, a part entering the drawing order.
    // While it stands (a paused or finished level) the parts draw as at the last record.
    uint64_t mFloorChanges = 0;
    // What the last record was taken under: the change count, where the board lay on the
    // screen and which parts were drawn.
    uint64_t mRecordedUnder = 0;
    bool mRecordedUnderKnown = false;
    uint64_t RecordConditions();
    // The developer overlay drawn into the recorder: its hash and the rectangle it covers.
    Kesto::DrawnPieces::Piece RecordDeveloperOverlay(Kesto::DrawRecorder& recorder, Kesto::Graphics& g);
};

// The board while it exists, else null.
KtBoard_Game* GetGameBoard();

// The load screen's picture for a level: survival shows its cafe; career levels up to 15 show
// picture 1, above 35 picture 3, the others picture 2.
int LevelLoadingPicture(int level, bool survival);
// "cfg\e%03d.xml" for a survival cafe, "cfg\l%03d.xml" for a career level.
std::string LevelDocumentName(int level, bool survival);
