/*
 * Draws a number against a maximum as a row of equal segments and loads the two textures the row
 * is made of. Loading gives both textures a source rectangle one segment wide, and drawing takes
 * the segment width back from the fill texture, so that rectangle must be set before anything
 * appears. The textures are members outside the base's texture map, which is why locking,
 * unlocking and hashing are repeated for them here after the base has done its own.
 */
#include "game/ui/KtBar.h"

#include "engine/graphics/Graphics.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtControlGeometry.h"
#include "game/ui/KtControlXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

KtBar::KtBar(KtCandyWidget* candyParent, const KtUiServices* services) : KtCandyWidget(candyParent, services)
{}

bool KtBar::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    // Comes first because it sets mHeight, the default height of the source rectangles below.
    LoadAttributes(element);
    int segmentWidth = 0;
    XmlGetAttrIntSigned(element, "seg_width", segmentWidth);
    TextureLibrary& library = KtControlXml::Textures(services);
    for (XmlNode child = element.child("texture"); child; child = child.next_sibling("texture")) {
        char id[128] = {};
        XmlGetAttr(child, "id", id, sizeof(id));
        KtTexture* texture = std::strcmp(id, "fill") == 0    ? &mFill
                             : std::strcmp(id, "empty") == 0 ? &mEmpty
                                                             : nullptr;
        if (!texture)
            continue;
        char image[128] = {};
        XmlGetAttr(child, "texture", image, sizeof(image));
        int u = 0;
        int v = 0;
        int height = mHeight;
        XmlGetAttrIntSigned(child, "u", u);
        XmlGetAttrIntSigned(child, "v", v);
        XmlGetAttrIntSigned(child, "height", height);
        texture->Reset(library.GetHandle(image));
        texture->SetSourceRect(Kesto::IntRect(u, v, segmentWidth, height));
    }
    if (segmentWidth <= 0) {
        Log("ERROR: bar \"%s\": seg_width %d is not positive; the bar draws nothing",
            KtControlXml::NameOf(element).c_str(), segmentWidth);
        return false;
    }
    return true;
}

void KtBar::SetImage(const KtImageHandle& image)
{
    mEmpty.Reset(image);
    mFill.Reset(image);
}

void KtBar::Activate()
{
    KtCandyWidget::Activate();
    mFill.LockFrames();
    mEmpty.LockFrames();
}

void KtBar::Deactivate()
{
    KtCandyWidget::Deactivate();
    mFill.UnlockFrames();
    mEmpty.UnlockFrames();
}

bool KtBar::HashDrawState(DrawStateHash& hash)
{
    // False from the base means the state cannot be compared, and is passed on so that the bar is
    // drawn again.
    if (!KtCandyWidget::HashDrawState(hash))
        return false;
    hash.Add(mMax).Add(mValue);
    mFill.HashDrawState(hash);
    mEmpty.HashDrawState(hash);
    return true;
}

void KtBar::Draw(Kesto::Graphics* g)
{
    PrepareColor(g);
    if (mFill.IsEmpty() || mEmpty.IsEmpty())
        return;
    const int segmentWidth = mFill.GetSourceRect().mWidth;
    const int count = KtControlGeometry::BarSegmentCount(mWidth, segmentWidth);
    // Under a scale the segments shrink or grow with it and stay side by side.
    float scale = 1.0f;
    for (const KtCandyWidget* widget = this; widget; widget = widget->GetCandyParent())
        scale *= widget->GetScale();
    const float scaled = float(segmentWidth) * scale;
    // Written as a negated range so that a NaN scale is refused as well; a width below one pixel
    // would make the divisions further down divide by zero.
    if (!(scaled >= 1.0f && scaled < 1e6f))
        return;
    const int drawnWidth = int(scaled);
    // Only the segments that reach into the clip are drawn: a bar may be far wider than the screen.
    const int64_t left = int64_t(g->mClipRect.mX) - int64_t(g->mTransX);
    const int64_t right = left + g->mClipRect.mWidth;
    // The division truncates, so one segment is added on each side. With segments 20 wide and a
    // clip from 100 to 200, 100 / 20 - 1 = 4 and 200 / 20 + 1 = 11, which draws segments 4 to 10.
    const int64_t first = std::clamp<int64_t>(left / drawnWidth - 1, 0, count);
    const int64_t last = std::clamp<int64_t>(right / drawnWidth + 1, 0, count);
    for (int64_t i = first; i < last; ++i) {
        KtTexture& texture =
            KtControlGeometry::BarSegmentFilled(int(i), count, mValue, mMax) ? mFill : mEmpty;
        texture.DrawStretched(*g, Kesto::IntRect(int(i * drawnWidth), 0, drawnWidth, mHeight));
    }
}
