/*
 * Loads the game's cursor pictures by mode and draws the selected one at the mouse. SetCursor
 * picks the entry and sets the engine's own cursor to match, and Draw paints the entry on each
 * call while the manager is enabled. mCurrent points into the map, whose entries do not move when
 * Load adds more.
 */
#include "game/ui/CursorManager.h"

#include "engine/app/KestoAppBase.h"
#include "engine/diag/DebugSettings.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/TextureLibrary.h"

namespace {
// The engine's custom cursor that stays an empty picture while the game draws its own.
constexpr int kGameCursorNumber = 12;

bool ReadSimpleCursor()
{
    return DebugSettings::SimpleCursor();
}

// One query shared by all managers; passing null to SetSimpleCursorQuery brings this default back.
CursorManager::SimpleCursorQuery sSimpleCursor = ReadSimpleCursor;
} // namespace

void CursorManager::SetSimpleCursorQuery(SimpleCursorQuery query)
{
    sSimpleCursor = query ? query : ReadSimpleCursor;
}

CursorManager::CursorManager(Kesto::KestoAppBase* app, TextureLibrary* library) : mApp(app), mLibrary(library)
{}

CursorManager::~CursorManager()
{
    for (auto& [mode, entry] : mCursors)
        entry.image.Release();
    mCurrent = nullptr;
}

void CursorManager::Load(XmlNode root)
{
    if (!mLibrary)
        return;
    XmlForEachNode(root, "cursors", [this](XmlNode element) {
        char mode[128] = {};
        char image[128] = {};
        if (!XmlGetAttr(element, "mode", mode, sizeof(mode)) ||
            !XmlGetAttr(element, "image", image, sizeof(image)))
            return true;
        KtImageHandle handle = mLibrary->GetHandle(image);
        // Tested before mCursors[mode] creates an entry, so an unusable image leaves the mode free
        // for a later element.
        if (!handle.GetDesc() || mCursors.count(mode))
            return true;
        Entry& entry = mCursors[mode];
        entry.image.Assign(handle);
        entry.image.Lock();
        XmlGetAttrIntSigned(element, "hot_spot_x", entry.hotSpotX);
        XmlGetAttrIntSigned(element, "hot_spot_y", entry.hotSpotY);
        return true;
    });
}

void CursorManager::SetCursor(const std::string& mode)
{
    int number = 0;
    const auto found = mCursors.find(mode);
    const bool simple = sSimpleCursor();
    if (simple || found == mCursors.end()) {
        // The simple cursor keeps the last selected mode, so Reapply can select it again once the
        // setting is off; an unknown mode clears it.
        if (!simple)
            mCurrentMode.clear();
        mCurrent = nullptr;
        if (mApp)
            mApp->EnableCustomCursors(false);
    } else {
        mCurrentMode = mode;
        mCurrent = &found->second;
        if (mApp)
            mApp->EnableCustomCursors(true);
        number = kGameCursorNumber;
    }
    if (mApp) {
        mApp->SetCursorNumber(number);
        // Done in both cases: custom cursor 12 has no picture, so the engine paints nothing over
        // the game's own.
        mApp->SetCursorImage(kGameCursorNumber, nullptr);
    }
}

void CursorManager::Draw(Kesto::Graphics& g, int mouseX, int mouseY)
{
    if (!mCurrent || !mCurrent->image.GetDesc() || !mEnabled)
        return;
    // Mouse (100, 50) with hot spot (4, 6) draws the image at (96, 44).
    if (Kesto::MemoryImage* image = mCurrent->image.GetImage())
        g.DrawImage(image, mouseX - mCurrent->hotSpotX, mouseY - mCurrent->hotSpotY);
}

void CursorManager::Draw(Kesto::Graphics& g)
{
    // Without an application, or with a manager of another type, nothing is drawn.
    auto* manager = mApp ? dynamic_cast<Kesto::WidgetManager*>(mApp->GetWidgetManager()) : nullptr;
    if (manager)
        Draw(g, manager->mLastMouseX, manager->mLastMouseY);
}
