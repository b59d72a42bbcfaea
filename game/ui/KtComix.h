#pragma once

// The comic-strip cutscene player: a full-screen dialog (the board builds it from the ui.xml
// dialog "comix_ui") that loads a named cutscene of "cfg\comix.xml", pauses the board while it
// shows, runs the episodes on its own clock, lets a click skip the current episode, and on its
// button closes and hands control back to its owner: the briefing after the level's start
// cutscene, the next level after any other one.
//
// The clock moves 0.01 s per update (the update interval) while the player is visible, no
// confirmation or message box is open, it is not paused and the application is active.

#include "game/ui/ComixScene.h"
#include "game/ui/KtDialog.h"

#include <string>

class KtComixOwner;

class KtComix : public KtDialog
{
public:
    // The cutscene document.
    static constexpr const char* kFileName = "cfg\\comix.xml";

    // An empty dialog covering the application's screen (1024 x 768 without an application).
    explicit KtComix(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    ~KtComix() override;

    // Null: the board calls are skipped.
    void SetOwner(KtComixOwner* owner) { mOwner = owner; }

    // Remembers the name, lets go of what the player held (stopping its sounds, without hiding)
    // and loads the "comix" element of that name from kFileName; a missing file or element
    // loads nothing.
    void Load(const std::string& name);
    // The same from a document already read.
    void LoadFromDocument(const XmlDocument* document, const std::string& name);
    // Stops and deletes everything the player holds, then hides: through the "onhide" effect
    // after the owner's start cutscene, at once (and the career goes on) after any other.
    void Close();

    void Update() override;
    void Draw(Kesto::Graphics* g) override;
    // A click on the player (not on its button) skips the current episode unless paused.
    void MouseDown(int x, int y, int button, int clickCount) override;
    // Silences the music and pauses the board.
    void BeforeShow() override;
    // Resumes the board and shows the briefing.
    void BeforeHide() override;
    // Any button of the player closes it.
    void ButtonDepress(int id) override;

    // Developer mode, while the player shows: Backspace pauses and resumes the clock, F6 loads
    // the cutscene again from the start, Ctrl+C copies the pointer's position as "x;y".
    void DebugKey(int virtualKey);

    void SetPaused(bool paused) { mPaused = paused; }
    bool IsPaused() const { return mPaused; }
    const std::string& GetComixName() const { return mName; }
    ComixScene& GetScene() { return mScene; }

protected:
    // Not summed up: repainted every time.
    bool HashDrawState(DrawStateHash&) override { return false; }

private:
    ComixServices MakeServices() const;
    // Developer mode: the clock's minutes and seconds in red at the top.
    void DrawDebugClock(Kesto::Graphics& g);

    KtComixOwner* mOwner = nullptr;
    bool mPaused = false;
    std::string mName;
    ComixScene mScene;
};
