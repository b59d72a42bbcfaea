#pragma once

// The game's own mouse cursors: each mode ("normal", "active", ...) names a picture of the
// texture library and a hot spot. The manager draws the selected one above everything and tells
// the engine to show no cursor of its own meanwhile.

#include "game/shell/KtImageHandle.h"
#include "game/shell/XmlHelpers.h"

#include <map>
#include <string>

namespace Kesto {
class Graphics;
class KestoAppBase;
} // namespace Kesto
class TextureLibrary;

class CursorManager
{
public:
    struct Entry
    {
        KtImageHandle image;
        int hotSpotX = 0;
        int hotSpotY = 0;
    };

    // Either may be null: without an application the engine's cursor is left alone, without a
    // library nothing loads.
    CursorManager(Kesto::KestoAppBase* app, TextureLibrary* library);
    // Releases every entry's image.
    ~CursorManager();
    CursorManager(const CursorManager&) = delete;
    CursorManager& operator=(const CursorManager&) = delete;

    // Every "cursors" child of the root: "mode" and "image" (a texture id) required, hot spot
    // "hot_spot_x", "hot_spot_y"; the first entry of a mode stays. The image stays locked.
    void Load(XmlNode root);
    // Selects the mode's entry and switches the engine's cursor to the empty custom cursor 12;
    // an unknown mode (or the developer's simple cursor) selects nothing and shows the arrow.
    void SetCursor(const std::string& mode);
    void Reapply() { SetCursor(std::string(mCurrentMode)); }
    void Enable() { mEnabled = true; }
    void Disable() { mEnabled = false; }
    bool IsEnabled() const { return mEnabled; }
    // The selected image at the mouse position minus the hot spot.
    void Draw(Kesto::Graphics& g, int mouseX, int mouseY);
    // The same at the application's widget manager's last mouse position.
    void Draw(Kesto::Graphics& g);

    // Where the developer's simple-cursor setting is read (tests answer it themselves).
    using SimpleCursorQuery = bool (*)();
    static void SetSimpleCursorQuery(SimpleCursorQuery query);

    const std::string& GetCurrentMode() const { return mCurrentMode; }
    const Entry* GetCurrent() const { return mCurrent; }
    size_t Size() const { return mCursors.size(); }

private:
    Kesto::KestoAppBase* mApp;
    TextureLibrary* mLibrary;
    std::map<std::string, Entry> mCursors;
    Entry* mCurrent = nullptr;
    std::string mCurrentMode;
    bool mEnabled = true;
};
