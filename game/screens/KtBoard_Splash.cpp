/*
 * Plays a row of pictures over black and then hands over to the menus. AddNamedChild collects the
 * pictures and tells the timeline how many there are; Update moves the timeline on and copies its
 * alpha to the current picture, which Draw paints. Keys and clicks go through NextPicture, and
 * both ways to the end meet in Deactivate, which takes effect once.
 */
#include "game/screens/KtBoard_Splash.h"

#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"
#include "game/screens/ScreensHost.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtTexture.h"
#include "platform/DebugOutput.h"

KtBoard_Splash::KtBoard_Splash(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "splash");
}

void KtBoard_Splash::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    child->SetVisible(false);
    KtTexture* background = child->GetBackgroundTexture();
    KtDialog* picture = child->AsDialog();
    // Only a dialog with a non-empty background counts as a picture; other children are still
    // passed to the base, but stay invisible.
    if (background && !background->IsEmpty() && picture) {
        child->SetAlpha(0);
        background->FitToFirstFrame();
        mPictures.push_back(picture);
        // The timeline's index is used directly on mPictures, so its count has to grow along with
        // the list.
        mTimeline.SetPictureCount(static_cast<int>(mPictures.size()));
        picture->SetMouseDownDelegate(this);
    }
    KtDialog::AddNamedChild(name, child);
}

void KtBoard_Splash::Activate()
{
    if (CursorManager* cursors = GetServices().cursors)
        cursors->Disable();
    mVisible = true;
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
}

void KtBoard_Splash::Deactivate()
{
    // mEnded is not reset here, so a further call cannot open the menus again.
    if (mEnded)
        return;
    mEnded = true;
    mVisible = false;
    MarkDirtyFull();
    if (CursorManager* cursors = GetServices().cursors)
        cursors->Enable();
    // The focus is released before the menus show; afterwards, this would clear a focus they had
    // taken.
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(nullptr);
    if (mHost)
        mHost->ShowMenus();
    Kesto::Platform::OutputDebugText("Start-up: the splash ends\r\n");
}

void KtBoard_Splash::KeyDown(int key)
{
    NextPicture();
}

void KtBoard_Splash::MouseDown(int x, int y, int button, int clickCount)
{
    NextPicture();
}

void KtBoard_Splash::NextPicture()
{
    if (!mTimeline.Next())
        Deactivate();
}

void KtBoard_Splash::Update()
{
    KtDialog::Update();
    if (!mVisible)
        return;
    // Once the timeline reports its end, its index must not be used, hence the return before the
    // alpha is set.
    if (!mTimeline.Update()) {
        Deactivate();
        return;
    }
    mPictures[static_cast<size_t>(mTimeline.GetIndex())]->SetAlpha(mTimeline.GetAlpha());
}

void KtBoard_Splash::Draw(Kesto::Graphics* g)
{
    g->SetColor(Kesto::ColorRgba(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    if (!mFirstFrameDrawn) {
        mFirstFrameDrawn = true;
        Kesto::Platform::OutputDebugText("Start-up: the first splash frame is drawn\r\n");
    }
    if (mVisible && !mTimeline.IsOver())
        mPictures[static_cast<size_t>(mTimeline.GetIndex())]->DrawStretched(g,
                                                                            Kesto::IntRect(0, 0, 1024, 768));
}
