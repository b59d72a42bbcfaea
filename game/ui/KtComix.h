#pragma once

// The comic-strip cutscene player: a full-screen dialog (the board builds it from the ui.xml
// dialog "comix_ui") that loads a named cutscene of "cfg\comix.xml", pauses the board while it
// shows, runs the episodes on its own clock, lets a click skip the current episode, and on its
// button closes and hands control back to its owner: the briefing after the level's start
// cutscene, the next level after any other one.
//
// The clock moves 0.01 s per update (the update interval) while the player is visible, no
// confirmation or message box is open, it is not paused and the application is active.

#include "engine/widgets/DrawnPieces.h"
#include "game/ui/ComixPicState.h"
#include "game/ui/ComixScene.h"
#include "game/ui/KtDialog.h"

#include <cstdint>
#include <string>
#include <vector>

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
    // A picture standing still is not drawn again: only where a picture moved, faded or
    // otherwise changed since the last repaint (where it was and where it is) is painted again,
    // and the whole screen only when the cutscene, the screen or the player's place changed.
    void CheckDrawChanges() override;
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

private:
    ComixServices MakeServices() const;
    // Developer mode: the clock's minutes and seconds in red at the top.
    void DrawDebugClock(Kesto::Graphics& g);
    // The clock's line, empty when the developer clock is not drawn.
    std::string DebugClockLine() const;
    // What the drawing as a whole depends on besides its pictures.
    uint64_t DrawConditions() const;
    // Takes the pictures' current states and the clock's line; true when any differs from the
    // ones taken before.
    bool TakeShownStates();
    // The drawing in its pieces (the filled background, each object, the clock), each recorded
    // where the repaint puts it on the screen.
    std::vector<Kesto::DrawnPieces::Piece> RecordPieces();

    KtComixOwner* mOwner = nullptr;
    bool mPaused = false;
    std::string mName;
    ComixScene mScene;
    // Grows with every load and close: the objects may be new ones at the old addresses.
    uint32_t mLoads = 0;

    // What the last repaint drew: its pieces, the pictures' states and the clock's line they
    // were drawn from, its conditions and the manager's repaint count then.
    Kesto::DrawnPieces mDrawnPieces;
    std::vector<ComixPicState> mShownStates;
    std::string mShownClockLine;
    uint64_t mDrawnConditions = 0;
    uint32_t mPiecesCheck = 0;
};
