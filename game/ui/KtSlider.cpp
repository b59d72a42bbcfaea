/*
 * Turns a press inside the slider's mouse zone into a value and shows that value through a bar and
 * a thumb. Loading builds the children and decides whether clicks are accepted; MouseDown only
 * stores the value and hands it to the bar. The thumb is not moved there: Update limits the value
 * to the maximum and then places the thumb, so a new value or maximum reaches it on the next
 * update while the slider is visible.
 */
#include "game/ui/KtSlider.h"

#include "game/shell/GameLog.h"
#include "game/ui/KtBar.h"
#include "game/ui/KtControlXml.h"
#include "game/ui/KtText.h"

#include <algorithm>

KtSlider::KtSlider(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

bool KtSlider::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    LoadAttributes(element);
    XmlGetAttrIntSigned(element, "mz_x", mZone.x);
    XmlGetAttrIntSigned(element, "mz_y", mZone.y);
    XmlGetAttrIntSigned(element, "mz_width", mZone.width);
    XmlGetAttrIntSigned(element, "mz_height", mZone.height);
    XmlGetAttrIntSigned(element, "mz_dz1", mZone.deadLeft);
    XmlGetAttrIntSigned(element, "mz_dz2", mZone.deadRight);

    // "back" and "thumb" are texts whatever type their elements give.
    if (const XmlNode back = element.find_child_by_attribute("element", "name", "back")) {
        mBack = new KtText(this);
        mBack->LoadFromXml(back, services);
        AddNamedChild("back", mBack);
    }
    if (const XmlNode bar = element.find_child_by_attribute("element", "name", "bar")) {
        mBar = new KtBar(this);
        mBar->LoadFromXml(bar, services);
        AddNamedChild("bar", mBar);
    }
    if (const XmlNode thumb = element.find_child_by_attribute("element", "name", "thumb")) {
        mThumb = new KtText(this);
        mThumb->LoadFromXml(thumb, services);
        AddNamedChild("thumb", mThumb);
        // The thumb's loaded x is the track margin. It has to be kept now, because Update moves
        // the thumb away from it.
        mThumbMargin = mThumb->mX;
    }

    // The "back" text is optional, so its absence does not make the slider unusable.
    mUsable = mZone.width > 0 && mBar && mThumb;
    if (!mUsable) {
        const std::string name = KtControlXml::NameOf(element);
        if (mZone.width <= 0)
            Log("ERROR: slider \"%s\": mz_width %d is not positive; the slider takes no clicks", name.c_str(),
                mZone.width);
        else
            Log("ERROR: slider \"%s\" lacks its %s; the slider takes no clicks", name.c_str(),
                !mBar ? "bar" : "thumb");
        return false;
    }
    return true;
}

void KtSlider::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    KtCandyWidget::AddNamedChild(name, child);
    if (child)
        child->mMouseVisible = false;
}

void KtSlider::SetMax(int maximum)
{
    mMax = maximum;
    if (mBar)
        mBar->SetMax(maximum);
}

void KtSlider::SetValue(int value)
{
    mValue = value;
    if (mBar)
        mBar->SetValue(value);
}

void KtSlider::MouseDown(int x, int y, int button, int clickCount)
{
    MarkDirty();
    if (!mUsable)
        return;
    // SliderValueAt may yield no value; the press then leaves the current one unchanged.
    if (const auto value = KtControlGeometry::SliderValueAt(x, y, mZone, mWidth, mMax))
        SetValue(*value);
}

void KtSlider::Update()
{
    KtCandyWidget::Update();
    if (!IsVisibleInTree())
        return;
    // With a maximum of 10, a stored 12 becomes 10 and -3 becomes 0. The upper limit is applied
    // last, so it wins if the maximum is negative.
    mValue = std::max(mValue, 0);
    mValue = std::min(mValue, mMax);
    if (!mThumb)
        return;
    if (const auto x = KtControlGeometry::SliderThumbX(mWidth, mThumbMargin, mThumb->mWidth, mValue, mMax))
        if (*x != mThumb->mX)
            mThumb->Move(*x, mThumb->mY);
}

std::string KtSlider::DescribeState() const
{
    return "value=" + std::to_string(mValue);
}
