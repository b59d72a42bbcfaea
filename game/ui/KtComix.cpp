/*
 * Plays one named comix: a load fills the scene, Update moves its clock and episodes on, and Draw
 * paints it with a debug clock line on top. Repaints are kept small by comparing picture states
 * with the last check, then recording the objects as separate pieces to find which screen areas
 * changed. Closing hands control back to the owner, if there is one, by a path that depends on
 * whether this was its starting comix.
 */
#include "game/ui/KtComix.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/DrawStateHash.h"
#include "engine/diag/DebugSettings.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/DrawRecorder.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/DebugSettingsView.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/KtMusic.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixOwner.h"

#include <cstdio>

KtComix::KtComix(KtCandyWidget* candyParent, const KtUiServices* services) : KtDialog(candyParent, services)
{
    const Kesto::KestoAppBase* app = GetServices().app;
    Resize(0, 0, app ? app->mWidth : 1024, app ? app->mHeight : 768);
}

KtComix::~KtComix() = default;

ComixServices KtComix::MakeServices() const
{
    const KtUiServices& ui = GetServices();
    ComixServices services;
    services.fonts = ui.fonts;
    services.loc = ui.loc;
    services.sounds = ui.sounds;
    services.music = GetMusic();
    services.options = &GetProfileStore().GetHeader();
    if (ui.app != nullptr) {
        services.screenWidth = ui.app->mWidth;
        services.screenHeight = ui.app->mHeight;
    }
    return services;
}

void KtComix::Load(const std::string& name)
{
    const std::unique_ptr<XmlDocument> document = XmlOpen(kFileName);
    LoadFromDocument(document.get(), name);
}

void KtComix::LoadFromDocument(const XmlDocument* document, const std::string& name)
{
    mName = name;
    // Part of DrawConditions, so a new load forces a whole repaint even when the new pictures have
    // the same states as the old.
    ++mLoads;
    // Clearing first means that a null document or an unknown name leaves an empty scene, while
    // mName still holds the requested name. With duplicate names the first one loads.
    mScene.Clear();
    mScene.SetServices(MakeServices());
    if (document == nullptr)
        return;
    for (XmlNode comix : document->document_element().children("comix")) {
        std::string comixName;
        XmlGetAttrStringA(comix, "name", comixName);
        if (comixName == name) {
            mScene.Load(comix);
            return;
        }
    }
}

void KtComix::Close()
{
    mScene.Clear();
    ++mLoads;
    // The starting comix goes through Hide, whose BeforeHide resumes the owner and shows the
    // briefing. Any other is hidden directly and the owner continues the career instead.
    if (mOwner != nullptr && mName == mOwner->GetStartComixName()) {
        Hide();
        return;
    }
    SetVisible(false);
    if (mOwner != nullptr)
        mOwner->ContinueCareer();
}

void KtComix::Update()
{
    KtDialog::Update();
    if (!mVisible || (mOwner != nullptr && mOwner->IsBoxRunning()))
        return;
    const KtUiServices& services = GetServices();
    // A paused player or an inactive or minimized window holds the clock still, but the episodes
    // are still updated at that unchanged time. Without an app the player counts as active.
    const bool active = services.app == nullptr || (services.app->mActive && !services.app->mMinimized);
    if (!mPaused && active)
        mScene.AdvanceClock(services.UpdateSeconds());
    mScene.UpdateEpisodes();
}

void KtComix::Draw(Kesto::Graphics* g)
{
    if (!mVisible || g == nullptr)
        return;
    mScene.Draw(*g, mWidth, mHeight);
    DrawDebugClock(*g);
}

std::string KtComix::DebugClockLine() const
{
    if (!DebugSettings::IsEnabled() || DebugSettingsView::ClockFont() == nullptr)
        return "";
    const float clock = mScene.GetClock();
    // A clock of 75.5 seconds gives 1 minute and a rest of 15.5, printed as "1:15.50", with
    // "(PAUSED)" after it while paused.
    const int minutes = static_cast<int>(clock / 60.0f);
    char line[64];
    std::snprintf(line, sizeof line, "%0d:%05.2f %s", minutes, clock - minutes * 60.0f,
                  mPaused ? "(PAUSED)" : "");
    return line;
}

void KtComix::DrawDebugClock(Kesto::Graphics& g)
{
    const std::string line = DebugClockLine();
    Kesto::SysFont* font = DebugSettingsView::ClockFont();
    if (line.empty() || font == nullptr)
        return;
    g.SetColor(Kesto::ColorRgba(255, 0, 0, 255));
    g.SetFont(font);
    g.DrawString(std::u16string(line.begin(), line.end()), 400, font->GetHeight());
}

// Sums up what affects the whole picture rather than one object. A change in any of these inputs
// makes CheckDrawChanges repaint everything instead of separate areas.
uint64_t KtComix::DrawConditions() const
{
    DrawStateHash hash;
    hash.Add(mLoads).Add(mScene.GetClearBack()).Add(mWidth).Add(mHeight);
    const Kesto::WidgetPoint at = GetAbsolutePos();
    hash.Add(at.mX).Add(at.mY);
    if (const Kesto::WidgetManager* manager = mManager) {
        hash.Add(manager->mLogicalRect).Add(manager->mScreenImage);
        if (manager->mScreenImage != nullptr)
            hash.Add(manager->mScreenImage->GetWidth()).Add(manager->mScreenImage->GetHeight());
    }
    hash.Add(DebugSettingsView::ClockFont());
    return hash.Value();
}

bool KtComix::TakeShownStates()
{
    bool changed = false;
    size_t count = 0;
    // The loop does not stop at the first difference, because every entry must be current for the
    // next check. With three states recorded and two pictures now, both are compared and the third
    // is cut off below, which also counts as a change.
    for (const std::unique_ptr<KtComixObject>& object : mScene.GetObjects()) {
        const KtComixObjectPic* picture = object->AsPicture();
        if (picture == nullptr)
            continue;
        const ComixPicState& state = picture->GetState();
        if (count == mShownStates.size()) {
            mShownStates.push_back(state);
            changed = true;
        } else if (!(mShownStates[count] == state)) {
            mShownStates[count] = state;
            changed = true;
        }
        ++count;
    }
    if (count != mShownStates.size()) {
        mShownStates.resize(count);
        changed = true;
    }
    std::string line = DebugClockLine();
    if (line != mShownClockLine) {
        mShownClockLine = std::move(line);
        changed = true;
    }
    return changed;
}

// Draws the scene into a recorder, in the order of the real drawing, and takes a hash and a
// reached rectangle for each piece. The address of the scene, object or player goes with it as its
// identity.
std::vector<Kesto::DrawnPieces::Piece> KtComix::RecordPieces()
{
    // Recorded on a destination of the screen's size, placed as the repaint places the player,
    // so that the rectangles are the screen's.
    const Kesto::WidgetManager* manager = mManager;
    const Kesto::MemoryImage* screen = manager ? manager->mScreenImage : nullptr;
    Kesto::DrawRecorder recorder(screen ? screen->GetWidth() : mWidth,
                                 screen ? screen->GetHeight() : mHeight);
    Kesto::Graphics g(&recorder);
    const Kesto::WidgetPoint at = GetAbsolutePos();
    const Kesto::IntRect logical = manager ? manager->mLogicalRect : Kesto::IntRect();
    // With the widget at 100, 50 and the logical rectangle at 20, 10, drawing shifts by 80, 40.
    g.Translate(at.mX - logical.mX, at.mY - logical.mY);
    std::vector<Kesto::DrawnPieces::Piece> pieces;
    if (mScene.GetClearBack()) {
        recorder.Begin();
        g.FillRect(0, 0, mWidth, mHeight);
        pieces.push_back({&mScene, recorder.Hash(), recorder.Reach()});
    }
    for (const std::unique_ptr<KtComixObject>& object : mScene.GetObjects()) {
        recorder.Begin();
        object->Draw(g);
        pieces.push_back({object.get(), recorder.Hash(), recorder.Reach()});
    }
    if (!mShownClockLine.empty()) {
        // A line of text is drawn through a picture made anew each time: it is told by its text.
        recorder.Begin();
        DrawDebugClock(g);
        DrawStateHash hash;
        hash.Add(mShownClockLine);
        pieces.push_back({this, hash.Value(), recorder.Reach()});
    }
    return pieces;
}

void KtComix::CheckDrawChanges()
{
    Kesto::WidgetManager* manager = mManager;
    const uint32_t check = manager ? manager->mChangeCheckCount : 0;
    // Hidden at the last repaint (not asked then), the record is stale.
    const bool continuous = manager && mDrawnPieces.Known() && mPiecesCheck + 1 == check;
    mPiecesCheck = check;
    const uint64_t conditions = DrawConditions();
    const bool sameConditions = continuous && conditions == mDrawnConditions;
    mDrawnConditions = conditions;
    // Must run before the early return, to keep the record current, and before RecordPieces, which
    // reads the clock line stored here.
    const bool statesChanged = TakeShownStates();
    if (sameConditions && !statesChanged)
        return;
    // Also updated when everything is repainted and the areas go unused, so the next check
    // compares with the current pieces.
    const std::vector<Kesto::IntRect> areas = mDrawnPieces.Update(RecordPieces());
    if (!sameConditions) {
        // A dirty flag left over from a time the player was hidden would stop the marking here.
        mDirty = false;
        MarkDirty();
        return;
    }
    for (const Kesto::IntRect& area : areas)
        NoteChangedArea(area);
}

void KtComix::DebugKey(int virtualKey)
{
    constexpr int kVkBackspace = 0x08;
    constexpr int kVkControl = 0x11;
    constexpr int kVkC = 0x43;
    constexpr int kVkF6 = 0x75;
    if (!DebugSettings::IsEnabled() || !mVisible)
        return;
    const KtUiServices& services = GetServices();
    switch (virtualKey) {
    case kVkBackspace:
        mPaused = !mPaused;
        break;
    case kVkF6:
        Load(std::string(mName));
        break;
    case kVkC:
        if (services.widgets != nullptr && services.app != nullptr &&
            services.widgets->mKeyDown[kVkControl]) {
            // Holds the last mouse position as text such as "512;384".
            char position[32];
            std::snprintf(position, sizeof position, "%d;%d", services.widgets->mLastMouseX,
                          services.widgets->mLastMouseY);
            services.app->CopyToClipboard(position);
        }
        break;
    default:
        break;
    }
}

void KtComix::MouseDown(int x, int y, int button, int clickCount)
{
    KtDialog::MouseDown(x, y, button, clickCount);
    // While paused, a click leaves the scene where it is.
    if (!mPaused)
        mScene.Skip();
}

void KtComix::BeforeShow()
{
    if (KtMusic* music = GetMusic())
        music->Change("");
    if (mOwner != nullptr)
        mOwner->Pause();
}

void KtComix::BeforeHide()
{
    if (mOwner != nullptr) {
        mOwner->Resume();
        mOwner->ShowBriefing();
    }
}

// Any button closes the player; its id is not looked at.
void KtComix::ButtonDepress(int)
{
    Close();
}
