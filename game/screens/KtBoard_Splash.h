#pragma once
// The first screen after loading: each picture (a child dialog with a background texture)
// fades in over black, stays and fades out; a key or a click skips to the next one. After the
// last one the menu background and the main menu appear. It is shown once and ends for good.
#include "game/screens/SplashTimeline.h"
#include "game/ui/KtDialog.h"

#include <vector>

class ScreensHost;

class KtBoard_Splash : public KtDialog
{
public:
    // Loads the element "splash" below the root of "cfg\ui.xml".
    KtBoard_Splash(ScreensHost* host, const KtUiServices* services, XmlNode root);

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    void KeyDown(int key) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void Activate() override;
    void Deactivate() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;

    // Ends the current picture at once; after the last one the splash ends.
    void NextPicture();

    const SplashTimeline& GetTimeline() const { return mTimeline; }
    const std::vector<KtDialog*>& GetPictures() const { return mPictures; }

protected:
    // Not summed up: repainted every time.
    bool HashDrawState(DrawStateHash&) override { return false; }

private:
    ScreensHost* mHost;
    SplashTimeline mTimeline;
    std::vector<KtDialog*> mPictures;
    bool mEnded = false;
    bool mFirstFrameDrawn = false;
};
