#pragma once
// The demo player's two dialogs, drawn by the engine over the game: the Marker List (the
// recording's markers still ahead, a double click or Enter jumps to one) and Jump To Time (a
// time counted back from the end of the recording: "s", "m:s" or "h:m:s"). While one is open
// it takes the real keyboard and mouse and the playback stands still.
#include "engine/core/Rect.h"
#include "engine/diag/DemoFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {

class Font;
class Graphics;

class DemoPlayerDialog
{
public:
    enum class Kind
    {
        MarkerList,
        JumpToTime,
    };
    enum class Result
    {
        Open,
        Closed,
        // Jump to GetJumpTarget(); Jump To Time also wants its text kept.
        Jump,
    };
    struct Entry
    {
        std::string text;
        int32_t update = 0;
    };

    static constexpr size_t kMaxTextLength = 500;

    // The markers whose update lies ahead of updateCounter, in list order, each shown with its
    // time before the end of the recording.
    static std::unique_ptr<DemoPlayerDialog> MarkerList(const std::vector<DemoMarker>& markers,
                                                        int32_t updateCounter, int32_t recordedUpdates,
                                                        int32_t updateStep);
    // Opens with the text last used (selected whole, so typing replaces it).
    static std::unique_ptr<DemoPlayerDialog> JumpToTime(const std::string& lastText, int32_t recordedUpdates,
                                                        int32_t updateStep);

    Kind GetKind() const { return mKind; }
    const std::string& GetTitle() const { return mTitle; }
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    int GetSelected() const { return mSelected; }
    // The Marker List's first entry in view: the list scrolls so the selected one is shown.
    int GetFirstVisible() const { return mFirstVisible; }
    // How many entries the Marker List shows at once.
    int VisibleRows() const;
    const std::string& GetText() const { return mText; }
    int32_t GetJumpTarget() const { return mJumpTarget; }

    Result KeyDown(int key);
    Result KeyChar(char16_t ch);
    // Logical screen coordinates; clickCount 2 is a double click.
    Result MouseDown(int x, int y, int clickCount);

    // Where the dialog lies on the screen.
    IntRect GetBounds() const;
    void Draw(Graphics& g, Font* font) const;

private:
    DemoPlayerDialog(Kind kind, int32_t recordedUpdates, int32_t updateStep);
    Result Pick(int index);
    Result Accept();
    void Select(int index);
    int RowHeight() const { return 16; }
    IntRect ListRect() const;
    IntRect OkRect() const;
    IntRect CancelRect() const;

    Kind mKind;
    std::string mTitle;
    std::vector<Entry> mEntries;
    int mSelected = 0;
    int mFirstVisible = 0;
    std::string mText;
    bool mTextSelected = true;
    int32_t mRecordedUpdates;
    int32_t mUpdateStep;
    int32_t mJumpTarget = 0;
};

} // namespace Kesto
