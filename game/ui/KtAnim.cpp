/*
 * Loads a list of textures and shows the one the flip book currently points at. Loading tells the
 * book the frame count and rate; Activate and Deactivate lock and unlock the frames and start and
 * stop the book. Update advances it, and Draw and HashDrawState read the same current index.
 */
#include "game/ui/KtAnim.h"

#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtControlXml.h"

KtAnim::KtAnim(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

bool KtAnim::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    LoadAttributes(element);
    int fps = 0;
    bool oneshot = false;
    XmlGetAttrIntSigned(element, "fps", fps);
    XmlGetAttrBool(element, "oneshot", oneshot);
    const std::string name = KtControlXml::NameOf(element);
    if (fps < 0) {
        Log("WARNING: animation \"%s\": fps %d is negative; it shows its first frame", name.c_str(), fps);
        fps = 0;
    }
    TextureLibrary& library = KtControlXml::Textures(services);
    // Loading again replaces the earlier frames instead of adding to them.
    mFrames.clear();
    for (XmlNode child = element.child("texture"); child; child = child.next_sibling("texture")) {
        auto frame = std::make_unique<KtTexture>();
        frame->LoadFromXml(child, mWidth, mHeight, library);
        mFrames.push_back(std::move(frame));
    }
    // The book is configured even with no frames, so it does not keep the count of an earlier
    // load.
    mBook.Configure(int(mFrames.size()), fps, oneshot);
    if (mFrames.empty()) {
        Log("ERROR: animation \"%s\" has no frames; it draws nothing", name.c_str());
        return false;
    }
    return true;
}

void KtAnim::Activate()
{
    KtCandyWidget::Activate();
    for (auto& frame : mFrames)
        frame->LockFrames();
    mBook.Start();
}

void KtAnim::Deactivate()
{
    KtCandyWidget::Deactivate();
    for (auto& frame : mFrames)
        frame->UnlockFrames();
    mBook.Stop();
}

void KtAnim::Update()
{
    KtCandyWidget::Update();
    // A redraw is requested only when the book reports a step, not on each update.
    if (mBook.Advance(GetServices().UpdateSeconds()))
        MarkDirty();
}

bool KtAnim::HashDrawState(DrawStateHash& hash)
{
    // The index and the frame's own state both enter the hash, so a change in either alters it.
    const int current = mBook.GetCurrent();
    hash.Add(current);
    if (current >= 0 && size_t(current) < mFrames.size())
        mFrames[size_t(current)]->HashDrawState(hash);
    return KtCandyWidget::HashDrawState(hash);
}

void KtAnim::Draw(Kesto::Graphics* g)
{
    const float alpha = PrepareColor(g);
    const int current = mBook.GetCurrent();
    // The range check also covers -1, the index for no frame.
    if (current >= 0 && size_t(current) < mFrames.size())
        mFrames[size_t(current)]->DrawStretched(*g, Kesto::IntRect(0, 0, mWidth, mHeight));
    DrawDeveloperOutline(g, alpha);
}
