/*
 * Holds a scroll position, changes it by one for a press on the up or down button, and places the
 * thumb on its track to match. A new position, range or track reaches the thumb in the next
 * Update, which first brings the position back within the range. The owner has to read the
 * position itself, as a press notifies nobody.
 */
#include "game/ui/KtScrollBar.h"

#include "game/shell/GameLog.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtControlXml.h"

#include <algorithm>

KtScrollBar::KtScrollBar(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

bool KtScrollBar::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    LoadAttributes(element);
    XmlGetAttrIntSigned(element, "distx1", mThumbStart.x);
    XmlGetAttrIntSigned(element, "disty1", mThumbStart.y);
    XmlGetAttrIntSigned(element, "distx2", mThumbEnd.x);
    XmlGetAttrIntSigned(element, "disty2", mThumbEnd.y);
    const XmlNode up = element.find_child_by_attribute("element", "name", "up");
    const XmlNode down = element.find_child_by_attribute("element", "name", "down");
    const XmlNode thumb = element.find_child_by_attribute("element", "name", "slider");
    // All three parts are checked before any button is made, so a bar that fails here gains none
    // of them. The other methods therefore test the button pointers before use.
    if (!up || !down || !thumb) {
        Log("ERROR: scroll bar \"%s\" lacks its %s button; it does not scroll",
            KtControlXml::NameOf(element).c_str(),
            !up     ? "up"
            : !down ? "down"
                    : "slider");
        return false;
    }
    struct Part
    {
        XmlNode element;
        int id;
        const char* name;
        KtButton** button;
    };
    const Part parts[] = {
        {up, kUpId, "up", &mUp}, {down, kDownId, "down", &mDown}, {thumb, kThumbId, "slider", &mThumb}};
    for (const Part& part : parts) {
        // The id given to the button is the one ButtonPress compares.
        auto* button = new KtButton(this, part.id, this);
        button->LoadFromXml(part.element, services);
        AddNamedChild(part.name, button);
        *part.button = button;
    }
    return true;
}

void KtScrollBar::ButtonPress(int buttonId)
{
    if (buttonId == kUpId && mPosition > 0)
        --mPosition;
    else if (buttonId == kDownId && mPosition < mRange)
        ++mPosition;
}

void KtScrollBar::Update()
{
    KtCandyWidget::Update();
    mPosition = std::max(mPosition, 0);
    // The range may have shrunk since the last update: position 8 with a new range of 5 becomes 5.
    mPosition = std::min(mPosition, mRange);
    if (!mThumb)
        return;
    // When no place results, the thumb stays where it is.
    if (const auto at = KtControlGeometry::ScrollThumbPosition(mThumbStart, mThumbEnd, mPosition, mRange))
        if (at->x != mThumb->mX || at->y != mThumb->mY)
            mThumb->Move(at->x, at->y);
}

void KtScrollBar::Draw(Kesto::Graphics* g)
{
    DrawDeveloperOutline(g, GetChainAlpha());
}

void KtScrollBar::SetDisabled(bool disabled)
{
    // The bar itself keeps its state: only its buttons change.
    if (mUp)
        mUp->SetDisabled(disabled);
    if (mDown)
        mDown->SetDisabled(disabled);
    if (mThumb) {
        if (disabled)
            mThumb->Hide();
        else
            mThumb->Show();
    }
}

void KtScrollBar::SetRange(int range)
{
    mRange = range;
    // With nothing to scroll the buttons are disabled and the thumb is hidden; a positive range
    // brings them back. A state set through SetDisabled therefore lasts only until the next
    // SetRange.
    SetDisabled(range <= 0);
}

void KtScrollBar::SetThumbTrack(KtControlGeometry::Point start, KtControlGeometry::Point end)
{
    mThumbStart = start;
    mThumbEnd = end;
}
