#pragma once

// A check box ("ktcheckbox" in ui.xml): a release over it toggles it, with any mouse button. It
// shows one of six textures: normal, over or disabled, from the checked or the unchecked set.
// Nobody is told of a change; screens read IsChecked.

#include "game/ui/KtCandyWidget.h"

class KtTexture;

class KtCheckBox : public KtCandyWidget
{
public:
    enum Look
    {
        kNormal = 0,
        kOver = 1,
        kDisabled = 2,
    };

    explicit KtCheckBox(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);

    virtual void SetChecked(bool checked);
    // Reads the six textures "normal", "over", "disabled", "check_normal", "check_over",
    // "check_disabled". False (one ERROR) when any is missing; the box still toggles.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);
    virtual bool IsChecked() const { return mChecked; }

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void BeforeShow() override {}
    void BeforeHide() override {}
    std::string DescribeState() const override;

    // The texture of that look in the checked or unchecked set (null when missing).
    KtTexture* GetLookTexture(bool checked, Look look) const
    {
        return (checked ? mCheckedSet : mUncheckedSet)[look];
    }

private:
    bool mChecked = false;
    KtTexture* mCheckedSet[3] = {};
    KtTexture* mUncheckedSet[3] = {};
};
