#pragma once

// A slider ("ktslider" in ui.xml): a press in its mouse zone sets the value from 0 to the maximum
// by where it lands, with dead zones at both ends that snap to 0 and to the maximum. A bar shows
// the value and a thumb slides along the track between the thumb margins. Its children take no
// mouse input, so every click reaches the slider itself. Dragging does not move the value.

#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtControlGeometry.h"

class KtBar;
class KtText;

class KtSlider : public KtCandyWidget
{
public:
    explicit KtSlider(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);

    // Reads the mouse zone and the "back", "bar" and "thumb" children. False (one ERROR) for a zone
    // without positive width or without bar or thumb: the slider then takes no clicks.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);
    virtual void SetMax(int maximum);
    virtual void SetValue(int value);
    virtual int GetValue() const { return mValue; }

    void Update() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    // Children of a slider never take the mouse.
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void Activate() override {}
    void Deactivate() override {}
    void BeforeShow() override {}
    void BeforeHide() override {}
    std::string DescribeState() const override;

    int GetMax() const { return mMax; }
    KtBar* GetBar() const { return mBar; }
    KtText* GetThumb() const { return mThumb; }
    KtText* GetBack() const { return mBack; }
    const KtControlGeometry::SliderZone& GetZone() const { return mZone; }
    int GetThumbMargin() const { return mThumbMargin; }
    bool IsUsable() const { return mUsable; }

private:
    int mMax = 0;
    int mValue = 0;
    KtBar* mBar = nullptr;
    KtText* mThumb = nullptr;
    KtText* mBack = nullptr;
    KtControlGeometry::SliderZone mZone;
    int mThumbMargin = 0;
    bool mUsable = false;
};
