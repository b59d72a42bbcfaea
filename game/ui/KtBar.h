#pragma once

// A value drawn as a row of segments ("ktbar" in ui.xml): the bar's width is cut into segments of
// the fill texture's width, and each segment shows the fill or the empty texture depending on
// whether it lies below value / maximum.

#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtTexture.h"

class KtBar : public KtCandyWidget
{
public:
    explicit KtBar(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);

    virtual void SetMax(int maximum) { mMax = maximum; }
    // Stored as given; drawing copes with any value.
    virtual void SetValue(int value) { mValue = value; }
    // Reads "seg_width" and the "fill" and "empty" textures; false (one ERROR, nothing drawn) for
    // a segment width that is not positive.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);
    // The image becomes the only frame of both textures.
    virtual void SetImage(const KtImageHandle& image);

    void Draw(Kesto::Graphics* g) override;
    void Activate() override;
    void Deactivate() override;
    void BeforeShow() override {}
    void BeforeHide() override {}

    int GetMax() const { return mMax; }
    int GetValue() const { return mValue; }
    KtTexture& GetFillTexture() { return mFill; }
    KtTexture& GetEmptyTexture() { return mEmpty; }

protected:
    // The base's inputs, the value, the maximum and both textures' frames.
    bool HashDrawState(DrawStateHash& hash) override;

private:
    int mMax = 0;
    int mValue = 0;
    KtTexture mFill;
    KtTexture mEmpty;
};
