#include "game/board/KtBoard_Game.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/DrawStateHash.h"
#include "engine/core/StringUtils.h"
#include "engine/diag/DebugSettings.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/DrawRecorder.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "engine/widgets/DebugSettingsView.h"
#include "engine/widgets/WidgetContainer.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/ParticleSystem.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/PlaceOccupant.h"
#include "game/floor/RouteMover.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/XmlStrictNumbers.h"
#include "game/ui/CursorManager.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <utility>

namespace {

std::atomic<KtBoard_Game*> gBoard{nullptr};

// The walking characters that get a route mover: the heroine.
const char* const kWalkingCharacters[] = {"boss"};

constexpr float kFinishDelaySeconds = 2.0f;

// The points where a walker stands to use the clickable items, one per item that has one for
// it (the item's first), named after the item, in the registry's name order.
std::vector<WalkPoint> AccessPointsOf(const std::string& walker)
{
    std::vector<WalkPoint> points;
    for (const auto& [name, item] : GetPickItemRegistry()) {
        ItemPoint offset;
        std::string direction;
        if (item->GetAccessPoint(walker, offset, direction))
            points.push_back({offset.x, offset.y, name, direction});
    }
    return points;
}

void TraceGameBoard(const std::string& event)
{
    PlayTrace("board", event);
}

} // namespace

KtBoard_Game* GetGameBoard()
{
    return gBoard.load();
}

int LevelLoadingPicture(int level, bool survival)
{
    if (survival)
        return level;
    if (level <= 15)
        return 1;
    return level > 35 ? 3 : 2;
}

std::string LevelDocumentName(int level, bool survival)
{
    char name[32];
    std::snprintf(name, sizeof name, survival ? "cfg\\e%03d.xml" : "cfg\\l%03d.xml", level);
    return name;
}

KtBoard_Game::KtBoard_Game(const KtUiServices* services) : KtCandyWidget(nullptr, services)
{
    // Software triangle drawing draws nothing until a board exists.
    Kesto::InitTriRasterTable();
    gBoard.store(this);
    SetItemBoard(this);
    ItemServices items;
    items.fonts = GetServices().fonts;
    items.locateOccupant = &LocatePlaceOccupant;
    SetItemServices(items);
    Resize(0, 0, 1024, 768);
    if (const Kesto::KestoAppBase* app = GetServices().app)
        Resize(0, 0, app->mWidth, app->mHeight);
    for (const char* name : kWalkingCharacters)
        mRouteMovers[name] = std::make_unique<RouteMover>(name);
}

KtBoard_Game::~KtBoard_Game()
{
    JoinLoadingThread();
    mRouteMovers.clear();
    if (GetItemBoard() == this)
        SetItemBoard(nullptr);
    KtBoard_Game* self = this;
    gBoard.compare_exchange_strong(self, nullptr);
}

RouteMover* KtBoard_Game::GetRouteMover(const std::string& name) const
{
    auto found = mRouteMovers.find(name);
    return found == mRouteMovers.end() ? nullptr : found->second.get();
}

void KtBoard_Game::AddPart(KtItemPart* part, bool movable)
{
    NoteFloorMayChange();
    mZOrder.AddPart(part->PrepareZOrderRecord(), movable);
}

void KtBoard_Game::AddZOverPart(KtItemPart* part)
{
    NoteFloorMayChange();
    mZOrder.AddZOverPart(part->PrepareZOrderRecord());
}

void KtBoard_Game::AttachAfter(KtItemPart* movable, KtItemPart* part)
{
    NoteFloorMayChange();
    mZOrder.AttachAfter(movable->GetZOrderRecord(), part->GetZOrderRecord());
}

void KtBoard_Game::TraceFlag(const char* name, bool value) const
{
    if (PlayTraceOn())
        TraceGameBoard(std::string("flag ") + name + (value ? " 1" : " 0"));
}

// ---- Level life cycle ---------------------------------------------------------------------------

void KtBoard_Game::LoadGameConfig()
{
    std::unique_ptr<XmlDocument> document = XmlOpen("cfg\\cfg.xml");
    XmlNode root = document ? document->child("root") : XmlNode();
    LoadConfig(root);
}

void KtBoard_Game::StartLevel(int level, bool survival)
{
    // A start during a load waits for that build; the old level, loaded or not, goes first, here
    // on the main thread, so its items die before the new ones exist.
    JoinLoadingThread();
    StopPlaying();
    ClearLevel();

    mStartLevel = level;
    mStartSurvival = survival;
    mLoadError.clear();
    mLoadDone.store(false);
    mLoading.store(true);
    TraceFlag("loading", true);

    Hide();
    if (mHost)
        mHost->ShowLoadScreen(LevelLoadingPicture(level, survival), level);
    // The main loop yields to the worker while it builds.
    if (Kesto::KestoAppBase* app = GetServices().app)
        app->mYieldMode.store(true);

    if (mSynchronousLoading) {
        LoadingThreadProc(level, survival);
        return;
    }
    try {
        mLoadingThread = std::thread([this, level, survival] { LoadingThreadProc(level, survival); });
    } catch (const std::system_error& error) {
        // Without a thread the level is built here.
        Log("WARNING: The level-loading thread cannot be started (%s); the level loads at once",
            error.what());
        LoadingThreadProc(level, survival);
    }
}

void KtBoard_Game::LoadingThreadProc(int level, bool survival)
{
    try {
        LoadLevel(level, survival);
    } catch (const std::exception& error) {
        Log("ERROR: Level %s could not be loaded: %s", LevelDocumentName(level, survival).c_str(),
            error.what());
        mLoadError = LevelDocumentName(level, survival) + " could not be loaded";
        DiscardLevelContent();
    } catch (...) {
        Log("ERROR: Level %s could not be loaded", LevelDocumentName(level, survival).c_str());
        mLoadError = LevelDocumentName(level, survival) + " could not be loaded";
        DiscardLevelContent();
    }
    mLoadDone.store(true);
}

void KtBoard_Game::JoinLoadingThread()
{
    if (mLoadingThread.joinable() && mLoadingThread.get_id() != std::this_thread::get_id())
        mLoadingThread.join();
}

bool KtBoard_Game::PollLoading()
{
    if (!mLoading.load() || !mLoadDone.load())
        return false;
    FinishLoading();
    return true;
}

void KtBoard_Game::FinishLoading()
{
    NoteFloorMayChange();
    JoinLoadingThread();
    if (Kesto::KestoAppBase* app = GetServices().app)
        app->mYieldMode.store(false);
    if (mHost)
        mHost->HideLoadScreen();
    if (!mLoadError.empty()) {
        // A level built from damaged documents would play as nonsense (no goal, no floor) or
        // never start: it does not play at all.
        const std::string error = std::exchange(mLoadError, std::string());
        DiscardLevelContent();
        mLevelNumber = 0;
        ReleaseDeferredImages();
        mLoading.store(false);
        TraceFlag("loading", false);
        if (PlayTraceOn())
            TraceGameBoard("level failed " + error);
        OnLevelLoadFailed(error);
        return;
    }
    ResetLevel();
    // Every picture the new level uses holds its own reference by now, so what it shares with
    // the previous level was never dropped.
    ReleaseDeferredImages();
    mLoading.store(false);
    TraceFlag("loading", false);
}

void KtBoard_Game::LoadLevel(int level, bool survival)
{
    ClearLevel();
    mLevelNumber = level;
    mSurvival = survival;

    const std::string levelFile = LevelDocumentName(level, survival);
    std::unique_ptr<XmlDocument> levelDocument = XmlOpen(levelFile);
    XmlNode levelNode = levelDocument ? levelDocument->child("level") : XmlNode();
    if (!levelDocument)
        mLoadError = levelFile + " is missing or malformed";
    else if (!levelNode)
        mLoadError = levelFile + " has no element \"level\"";
    if (!mLoadError.empty()) {
        Log("ERROR: Level document %s", mLoadError.c_str());
        return;
    }

    char sceneFile[261] = "";
    XmlGetAttr(levelNode, "doc", sceneFile, sizeof sceneFile);
    mOnStartComix.clear();
    mOnFinishComix.clear();
    XmlGetAttrStringA(levelNode, "onstart_comix", mOnStartComix);
    XmlGetAttrStringA(levelNode, "onfinish_comix", mOnFinishComix);

    // Every number the level and its scene give must begin its text: a text with no leading
    // number, or a number past 32 bits, is the damaged-data message for the day, as a missing
    // document is, instead of a day played with a goal of $0. So is an element the documents
    // must hold and lack. A number read keeps its value (a tail after it is left unread, as the
    // readers always leave it), and the failure rules of the readers (log and leave out) stand.
    XmlStrictNumbers strict;
    std::unique_ptr<XmlDocument> sceneDocument;
    XmlNode sceneRoot;
    if (levelNode) {
        sceneDocument = XmlOpen(sceneFile);
        sceneRoot = sceneDocument ? sceneDocument->child("root") : XmlNode();
        if (!sceneDocument)
            mLoadError = std::string(sceneFile) + " (the scene of " + levelFile + ") is missing or malformed";
        else if (!sceneRoot)
            mLoadError = std::string(sceneFile) + " (the scene of " + levelFile + ") has no element \"root\"";
        if (!mLoadError.empty()) {
            Log("ERROR: Scene document %s", mLoadError.c_str());
            return;
        }
    }

    CreateLevelObjects(sceneRoot);
    ApplyLevelObjectSettings(levelNode);
    // The pictures the previous level's parts gave up are kept until the new level has started
    // (FinishLoading): check marks load theirs only when the items are activated.
    RegisterAllPartsForZOrder();
    if (survival)
        LoadStages(levelNode);
    // Each walker's graphs: the scene's, the access points of the clickable items just made,
    // then the level's, which also merges the three into the working graph.
    for (auto& [name, mover] : mRouteMovers) {
        mover->LoadSceneGraph(sceneRoot);
        mover->AddAccessPoints(AccessPointsOf(name));
        mover->LoadLevelGraph(levelNode);
    }
    mFlow.SetMode(survival ? ClientFlow::kSurvival : ClientFlow::kCareer);
    mFlow.Load(levelNode);
    LoadLevelData(sceneRoot, levelNode);
    if (const std::vector<XmlStrictNumbers::Fault>& faults = strict.Faults(); !faults.empty()) {
        const XmlStrictNumbers::Fault& first = faults.front();
        const bool inScene = sceneDocument && first.root == sceneDocument->root();
        mLoadError = (inScene ? std::string(sceneFile) : levelFile) + ": " + first.text;
        if (faults.size() > 1)
            mLoadError += " (and " + std::to_string(faults.size() - 1) + " more)";
        Log("ERROR: Level data %s", mLoadError.c_str());
        return;
    }
    if (PlayTraceOn())
        TraceGameBoard("level loaded " + levelFile);
}

void KtBoard_Game::LoadStages(XmlNode level)
{
    if (!level)
        return;
    for (XmlNode stageNode : level.child("stages").children("stage")) {
        SurvivalStage stage;
        XmlGetAttrIntSigned(stageNode, "num", stage.number);
        // An object the scene lacks is logged and left out of the stage; the run plays.
        for (XmlNode object : stageNode.children("object")) {
            char name[129] = "";
            XmlGetAttr(object, "name", name, sizeof name);
            if (KtItem* item = FindItem(name))
                stage.items.push_back(item);
            else
                Log("ERROR: Item '%s' not found", name);
        }
        mStages.push_back(std::move(stage));
    }
}

void KtBoard_Game::ClearLevel()
{
    NoteFloorMayChange();
    if (mLevelNumber <= 0)
        return;
    mLevelNumber = 0;
    StopPlaying();
    DiscardLevelContent();
}

void KtBoard_Game::DiscardLevelContent()
{
    mStages.clear();
    mNextStage = 0;
    for (auto& [name, mover] : mRouteMovers) {
        mover->ClearSceneGraph();
        mover->ClearLevelGraph();
        mover->ClearAccessPoints();
    }
    mZOrder.Clear();
    mZOrderDirty = false;
    mHoveredItem = nullptr;
    mClickQueue.clear();
    ClearAllItems();
    // Items the level left out are not cleared, yet their parts may hold pictures too (a check
    // mark loads its clip on every clickable item): those also wait for the next level, so a
    // picture it shares is not loaded again.
    for (KtItem* item : GetItemList()) {
        if (!item->IsEnabled())
            item->ReleasePartFrames();
    }
    DestroyAllItems();
    mFlow.Clear();
    UnloadLevelData();
}

void KtBoard_Game::ResetLevel()
{
    frameTime = 0.0f;
    mElapsedTime = 0.0f;
    mStage = 1;
    mFinishPending = false;
    TraceFlag("level_over", false);
    mNextStage = 0;
    GameClock::Reset();
    ActivateAllItems();
    mClickQueue.clear();
    mFlow.Rewind();
    if (ParticleSystemRegistry* particles = GetServices().particles)
        particles->ClearAllParticles();
    mMoney = 0;
    mStageStartMoney = 0;
    mStageListInStep = true;
    AddMoney(0);
    OnLevelStart();
    NoteFloorMayChange();
    mPlaying = true;
    TraceFlag("playing", true);
}

void KtBoard_Game::ReleaseDeferredImages()
{
    mReleasedImages.clear();
}

void KtBoard_Game::DeferImageRelease(Kesto::SharedImageHandle image)
{
    mReleasedImages.push_back(std::move(image));
}

void KtBoard_Game::StopPlaying()
{
    NoteFloorMayChange();
    if (!mPlaying)
        return;
    mPlaying = false;
    TraceFlag("playing", false);
    mHoveredItem = nullptr;
    DeactivateAllItems();
    OnStopPlaying();
}

void KtBoard_Game::FinishLevel()
{
    StopPlaying();
    if (PlayTraceOn())
        TraceGameBoard("level finished");
    OnLevelFinished();
}

void KtBoard_Game::Shutdown()
{
    JoinLoadingThread();
    ClearLevel();
    ReleaseDeferredImages();
    UnloadConfig();
}

// ---- Play ---------------------------------------------------------------------------------------

bool KtBoard_Game::CanPlay() const
{
    if (!mPlaying || mPauseCount > 0 || !mVisible)
        return false;
    if (const Kesto::KestoAppBase* app = GetServices().app) {
        if (!app->mActive)
            return false;
    }
    if (mHost && mHost->IsBoxRunning())
        return false;
    return true;
}

void KtBoard_Game::Pause()
{
    NoteFloorMayChange();
    if (mPauseCount++ == 0) {
        if (KtSoundManager* sounds = GetServices().sounds)
            sounds->PauseGroup("game");
        OnPause();
    }
    if (PlayTraceOn())
        TraceGameBoard("pause " + std::to_string(mPauseCount));
}

void KtBoard_Game::Resume()
{
    NoteFloorMayChange();
    if (mPauseCount-- == 1) {
        if (KtSoundManager* sounds = GetServices().sounds)
            sounds->ResumeGroup("game");
        OnResume();
    }
    if (PlayTraceOn())
        TraceGameBoard("pause " + std::to_string(mPauseCount));
}

int KtBoard_Game::AddMoney(int delta)
{
    // Survival never loses money.
    if (mSurvival && delta < 0)
        delta = 0;
    // The sum is taken wide so that no payment can wrap the counter.
    const long long sum = static_cast<long long>(mMoney) + delta;
    mMoney = static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
    // One stage per call, even when the money passed several targets.
    if (mSurvival && mMoney >= mFlow.GetTarget())
        NextStage();
    OnMoneyChanged();
    if (TextVarTable* textVars = GetServices().textVars)
        textVars->SetInt("money", mMoney);
    if (PlayTraceOn())
        TraceGameBoard("money " + std::to_string(mMoney));
    return mMoney;
}

void KtBoard_Game::NextStage()
{
    mStageStartMoney = mFlow.GetTarget();
    ++mStage;
    if (mNextStage < mStages.size() && mStages[mNextStage].number == mStage) {
        for (KtItem* item : mStages[mNextStage].items) {
            item->SetEnabled(true);
            item->SetActive(true);
            item->SendEffectMessage("on_add");
        }
        ++mNextStage;
    } else {
        mStageListInStep = false;
    }
    mFlow.NextTarget();
    if (TextVarTable* textVars = GetServices().textVars)
        textVars->SetInt("normal", mFlow.GetTarget());
    OnStageAdvanced();
}

float KtBoard_Game::GetStageProgress() const
{
    if (!mSurvival)
        return mFlow.GetSpawnedFraction();
    if (!mStageListInStep)
        return 0.0f;
    const int target = mFlow.GetTarget();
    if (target > mStageStartMoney && mMoney > mStageStartMoney)
        return float(mMoney - mStageStartMoney) / float(target - mStageStartMoney);
    return 0.0f;
}

bool KtBoard_Game::IsLevelOver()
{
    return mFlow.AllQueuesDone();
}

void KtBoard_Game::UpdateClientFlow()
{
    if (mSurvival) {
        mFlow.DrawRandomEvent(1, [this](int queue) {
            // A queue whose last draw picked no template generates again, so it never blocks.
            if (mFlow.IsQueueDone(queue)) {
                mFlow.PopEvent(queue);
                return;
            }
            if (ClientEvent* event = mFlow.PeekDueEvent(queue); event && SpawnClient(*event))
                mFlow.PopEvent(queue);
        });
        return;
    }
    for (int queue = 0; queue < 2; ++queue) {
        if (mFlow.IsQueueDone(queue))
            continue;
        if (ClientEvent* event = mFlow.PeekDueEvent(queue); event && SpawnClient(*event))
            mFlow.PopEvent(queue);
    }
}

void KtBoard_Game::Update()
{
    KtCandyWidget::Update();
    UpdateGame();
}

void KtBoard_Game::UpdateGame()
{
    if (!CanPlay()) {
        frameTime = 0.0f;
        return;
    }
    NoteFloorMayChange();
    const Kesto::KestoAppBase* app = GetServices().app;
    frameTime = float(app ? app->mFrameTime : 10) / 1000.0f;
    mElapsedTime += frameTime;
    mFlow.AdvanceClock();
    GameClock::Advance();
    UpdateClientFlow();
    UpdateAllItems();
    UpdateLevelRules();
    // Clicks queued while these run are handled in the same pass.
    while (!mClickQueue.empty()) {
        KtPickItem* item = mClickQueue.front();
        mClickQueue.pop_front();
        if (PlayTraceOn())
            TraceGameBoard("click " + item->GetName());
        OnItemClicked(item);
    }
    if (mFinishPending) {
        if (!mFinishDelay.IsRunning())
            FinishLevel();
        return;
    }
    if (IsLevelOver()) {
        mFinishPending = true;
        TraceFlag("level_over", true);
        mFinishDelay.Start(kFinishDelaySeconds);
        if (PlayTraceOn())
            TraceGameBoard("level over");
        OnLevelOver();
    }
}

// ---- Input --------------------------------------------------------------------------------------

void KtBoard_Game::UpdateHover(int x, int y)
{
    NoteFloorMayChange();
    if (!CanPlay())
        return;
    KtPickItem* found = nullptr;
    // Where hit regions overlap, the item whose name sorts last wins.
    const std::map<std::string, KtPickItem*>& items = GetPickItemRegistry();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        KtPickItem* item = it->second;
        const bool highlighted = item->HitTest(x, y) && !found;
        if (item->IsVisible())
            item->SetHighlighted(ItemPoint{x, y}, highlighted);
        if (!found && item->IsPickable(highlighted))
            found = item;
    }
    mHoveredItem = found;
    if (CursorManager* cursors = GetServices().cursors)
        cursors->SetCursor(found ? "active" : "normal");
}

void KtBoard_Game::MouseDown(int x, int y, int button, int clickCount)
{
    NoteFloorMayChange();
    if (button == 0) {
        if (CanPlay() && mHoveredItem && mHoveredItem->IsVisible() && mHoveredItem->IsEnabled() &&
            mHoveredItem->HitTest(x, y))
            QueueClick(mHoveredItem);
    } else if (button == 1) {
        if (!CanPlay())
            return;
        mClickQueue.clear();
        if (PlayTraceOn())
            TraceGameBoard("right click");
        OnCancelClicks();
    }
}

void KtBoard_Game::QueueClick(KtPickItem* item)
{
    item->IncClickCount();
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound("click");
    mClickQueue.push_back(item);
    if (PlayTraceOn())
        TraceGameBoard("click queued " + item->GetName());
}

// ---- Drawing and focus ----------------------------------------------------------------------------

template <typename Visit> void KtBoard_Game::ForEachDrawnPart(Visit visit)
{
    const std::vector<const ZOrderPart*>& entries = mZOrder.GetDrawList(mZOrderDirty);
    mZOrderDirty = false;
    for (const ZOrderPart* entry : entries) {
        KtItemPart* part = entry->part;
        if (part && part->GetOwner()->IsVisible() && part->IsVisible())
            visit(*part);
    }
}

void KtBoard_Game::Draw(Kesto::Graphics* g)
{
    if (IsComixShown())
        return;
    if (!g)
        return;
    ForEachDrawnPart([g](KtItemPart& part) { part.Draw(*g); });
    if (DebugSettings::IsEnabled())
        DrawDeveloperOverlay(*g, DebugSettings::DrawZOrderLines(), true);
}

uint64_t KtBoard_Game::RecordConditions()
{
    const Kesto::WidgetManager* manager = mManager;
    DrawStateHash hash;
    hash.Add(mFloorChanges).Add(IsComixShown());
    const Kesto::WidgetPoint at = GetAbsolutePos();
    hash.Add(at.mX).Add(at.mY);
    if (manager) {
        hash.Add(manager->mLogicalRect).Add(manager->mScreenImage);
        if (manager->mScreenImage)
            hash.Add(manager->mScreenImage->GetWidth()).Add(manager->mScreenImage->GetHeight());
    }
    hash.Add(mWidth).Add(mHeight);
    // The parts in drawing order and which of them show, also where game code outside the
    // board's own steps showed or hid one.
    ForEachDrawnPart([&hash](KtItemPart& part) { hash.Add(&part); });
    return hash.Value();
}

void KtBoard_Game::CheckDrawChanges()
{
    Kesto::WidgetManager* manager = mManager;
    const uint32_t check = manager ? manager->mChangeCheckCount : 0;
    // Hidden at the last repaint (not asked then), the record is stale.
    const bool continuous = mDrawnPieces.Known() && mPiecesCheck + 1 == check;
    mPiecesCheck = check;
    // Each piece is drawn into a recorder of the screen's size, placed as the repaint places the
    // board, so the rectangles are the screen's.
    const int width = manager && manager->mScreenImage ? manager->mScreenImage->GetWidth() : mWidth;
    const int height = manager && manager->mScreenImage ? manager->mScreenImage->GetHeight() : mHeight;
    Kesto::DrawRecorder recorder(width, height);
    Kesto::Graphics g(&recorder);
    g.SetFastStretch(true);
    const Kesto::WidgetPoint at = GetAbsolutePos();
    const Kesto::IntRect logical = manager ? manager->mLogicalRect : Kesto::IntRect();
    g.Translate(at.mX - logical.mX, at.mY - logical.mY);
    // A level that has not moved since the last record (paused, finished)
    // draws as it was recorded: drawing every part again would name no area.
    DrawStateHash conditions;
    conditions.Add(RecordConditions());
    // In developer mode the overlay over the floor is one more piece, drawn after the parts
    // (and after the drawing order was brought up to date, which places the heroine's line).
    const bool overlay = DebugSettings::IsEnabled() && !IsComixShown();
    const Kesto::DrawnPieces::Piece overlayPiece =
        overlay ? RecordDeveloperOverlay(recorder, g) : Kesto::DrawnPieces::Piece();
    conditions.Add(overlay).Add(overlayPiece.hash);
    const bool standing =
        continuous && manager && mRecordedUnderKnown && mRecordedUnder == conditions.Value();
    mRecordedUnder = conditions.Value();
    mRecordedUnderKnown = true;
    if (standing)
        return;
    std::vector<Kesto::DrawnPieces::Piece> pieces;
    if (!IsComixShown()) {
        ForEachDrawnPart([&](KtItemPart& part) {
            recorder.Begin();
            part.Draw(g);
            pieces.push_back({&part, recorder.Hash(), recorder.Reach()});
        });
    }
    if (overlay)
        pieces.push_back(overlayPiece);
    const std::vector<Kesto::IntRect> areas = mDrawnPieces.Update(std::move(pieces));
    if (!continuous || !manager) {
        // A dirty flag left over from a time the board was hidden would stop the marking here.
        mDirty = false;
        MarkDirty();
        return;
    }
    for (const Kesto::IntRect& area : areas)
        NoteChangedArea(area);
}

Kesto::DrawnPieces::Piece KtBoard_Game::RecordDeveloperOverlay(Kesto::DrawRecorder& recorder,
                                                               Kesto::Graphics& g)
{
    recorder.Begin();
    DrawDeveloperOverlay(g, DebugSettings::DrawZOrderLines(), false);
    DrawStateHash hash;
    hash.Add(recorder.Hash());
    Kesto::IntRect reach = recorder.Reach();
    // A line of text is drawn through a picture made anew each time, which the recorder would
    // take for a new one every time: the watch lines are told by their texts and their font.
    recorder.Begin();
    DrawDeveloperOverlay(g, false, true);
    reach = reach.Union(recorder.Reach());
    hash.Add(DebugSettingsView::SmallFont()).Add(mWatchFont.get());
    for (const auto& [name, line] : mWatchValues)
        hash.Add(line);
    return {this, hash.Value(), reach};
}

void KtBoard_Game::SetWatchValue(const char* name, const char* format, ...)
{
    if (!DebugSettings::IsEnabled())
        return;
    va_list args;
    va_start(args, format);
    const std::string value = Kesto::FormatStringV(format, args);
    va_end(args);
    StoreWatchValue(name, Kesto::FormatString("%s: %s", name, value.c_str()));
}

void KtBoard_Game::DrawDeveloperOverlay(Kesto::Graphics& g, bool zOrderLines, bool watchValues)
{
    g.PushState();
    g.SetDrawMode(0);
    if (zOrderLines) {
        g.SetColor(Kesto::ColorRgba(250, 250, 150));
        for (const ZOrderPart* line : mZOrder.StaticParts()) {
            const KtItemPart* part = line->part;
            if (part && !(part->GetOwner()->IsVisible() && part->IsVisible()))
                continue;
            const auto& z = line->zLine;
            g.DrawLine(z[0].x, z[0].y, z[1].x, z[1].y);
            g.DrawLine(z[1].x, z[1].y, z[2].x, z[2].y);
        }
        const ZOrderSolver::ReferenceLine& heroine = mZOrder.HeroineReferenceLine();
        g.SetColor(Kesto::ColorRgba(255, 50, 50));
        g.DrawLine(heroine.x1, heroine.y1, heroine.x2, heroine.y2);
    }
    if (watchValues && !mWatchValues.empty()) {
        // The developer settings' small font; a board drawn before the fonts exist (tests)
        // makes the same face of its own.
        Kesto::Font* font = DebugSettingsView::SmallFont();
        if (!font) {
            if (!mWatchFont)
                mWatchFont = std::make_unique<Kesto::SysFont>("Arial", 8, true);
            font = mWatchFont.get();
        }
        g.SetFont(font);
        g.SetColor(Kesto::ColorRgba(255, 255, 255));
        // The k-th line's baseline lies at k times the font's height.
        int y = 0;
        for (const auto& [name, line] : mWatchValues) {
            y += font->GetHeight();
            g.DrawString(Kesto::WidenString(line), 0, y);
        }
    }
    g.PopState();
}

void KtBoard_Game::BeforeShow()
{
    if (mParent)
        mParent->SetFocus(this);
}

void KtBoard_Game::BeforeHide()
{
    // Only a focus the board holds is taken away: hiding the hidden board while the load screen
    // comes up leaves the load screen its focus.
    if (mParent && mHasFocus)
        mParent->SetFocus(nullptr);
}
