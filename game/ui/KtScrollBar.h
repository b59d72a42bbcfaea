#pragma once

// A vertical scroll bar ("ktscroll" in ui.xml) made of three buttons: "up" and "down" arrows that
// step the position by one on each press, and a thumb ("slider") that slides from its start to its
// end corner as the position goes from 0 to the range. It draws nothing itself. The list that owns
// it lays it out and reads and writes the position.

#include "engine/app/ButtonListener.h"
#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtControlGeometry.h"

class KtButton;

class KtScrollBar : public KtCandyWidget, public Kesto::ButtonListener
{
public:
    static constexpr int kUpId = 1;
    static constexpr int kDownId = 2;
    static constexpr int kThumbId = 3;

    explicit KtScrollBar(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);

    // Reads "distx1", "disty1", "distx2", "disty2" and the three buttons. False (one ERROR) when a
    // button is missing: the bar then has no buttons and its position never moves by itself.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    // The arrows take the state; the thumb hides while disabled.
    void SetDisabled(bool disabled) override;
    void Activate() override {}
    void Deactivate() override {}
    void BeforeShow() override {}
    void BeforeHide() override {}

    // One step per press: up towards 0, down towards the range.
    void ButtonPress(int buttonId) override;

    // The largest position; a range of 0 or less disables the bar.
    void SetRange(int range);
    int GetRange() const { return mRange; }
    int GetPosition() const { return mPosition; }
    void SetPosition(int position) { mPosition = position; }
    // The thumb's top-left corner at position 0 and at the range.
    void SetThumbTrack(KtControlGeometry::Point start, KtControlGeometry::Point end);
    KtControlGeometry::Point GetThumbStart() const { return mThumbStart; }
    KtControlGeometry::Point GetThumbEnd() const { return mThumbEnd; }

    KtButton* GetUpButton() const { return mUp; }
    KtButton* GetDownButton() const { return mDown; }
    KtButton* GetThumb() const { return mThumb; }

private:
    KtButton* mUp = nullptr;
    KtButton* mDown = nullptr;
    KtButton* mThumb = nullptr;
    int mRange = 0;
    int mPosition = 0;
    KtControlGeometry::Point mThumbStart;
    KtControlGeometry::Point mThumbEnd;
};
