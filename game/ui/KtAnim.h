#pragma once

// A flip-book animation ("ktanim" in ui.xml): one texture per frame, played at the element's
// frames per second while the widget is visible with its candy chain, from the first frame each
// time it becomes so; "oneshot" stops it on its last frame.

#include "game/ui/KtCandyWidget.h"
#include "game/ui/KtFlipBook.h"
#include "game/ui/KtTexture.h"

#include <memory>
#include <vector>

class KtAnim : public KtCandyWidget
{
public:
    explicit KtAnim(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);

    // Reads "fps", "oneshot" and one "texture" child per frame. False (one ERROR; the widget draws
    // nothing) without frames; a negative rate is read as 0, a still, with one WARNING.
    virtual bool LoadFromXml(XmlNode element, const KtUiServices& services);

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void Activate() override;
    void Deactivate() override;
    void BeforeShow() override {}
    void BeforeHide() override {}

    // The frame shown, -1 for none.
    int GetCurrentFrame() const { return mBook.GetCurrent(); }
    bool IsStopped() const { return mBook.IsStopped(); }
    const std::vector<std::unique_ptr<KtTexture>>& GetFrames() const { return mFrames; }

protected:
    bool HashDrawState(DrawStateHash& hash) override;

private:
    KtFlipBook mBook;
    std::vector<std::unique_ptr<KtTexture>> mFrames;
};
