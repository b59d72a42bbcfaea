// Reads the input as a scene document and a level document, cut at the first form feed (0x0C;
// without one the input serves as both), and puts them through a level's life on the floor:
// the scene's objects are created, the level's settings applied, every part registered for
// drawing, every clickable item hit-tested on a grid and at its outline's corners, the items
// activated, updated for a few steps and drawn onto a small image, then cleared and destroyed.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/LevelObjects.h"
#include "game/shell/GameClock.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Keeps the registered parts in order, as the board's drawing order does, and drops released
// pictures at once.
class FuzzBoard final : public ItemBoard
{
public:
    void DeferImageRelease(Kesto::SharedImageHandle) override {}
    void AddPart(KtItemPart* part, bool) override { parts.push_back(part); }
    void AddZOverPart(KtItemPart* part) override { parts.push_back(part); }
    void SolveZOrder() override {}

    std::vector<KtItemPart*> parts;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const void* cut = std::memchr(bytes, '\f', size);
    const size_t sceneSize =
        cut != nullptr ? static_cast<size_t>(static_cast<const char*>(cut) - bytes) : size;
    const char* levelBytes = cut != nullptr ? bytes + sceneSize + 1 : bytes;
    const size_t levelSize = cut != nullptr ? size - sceneSize - 1 : size;

    XmlDocument scene;
    XmlDocument level;
    const bool sceneRead = XmlLoadBuffer(data, sceneSize, scene);
    const bool levelRead = XmlLoadBuffer(reinterpret_cast<const uint8_t*>(levelBytes), levelSize, level);
    const XmlNode sceneRoot = sceneRead ? scene.child("root") : XmlNode();
    const XmlNode levelNode = levelRead ? level.child("level") : XmlNode();

    FuzzBoard board;
    ItemBoard* previous = SetItemBoard(&board);
    ItemServices services;
    // No picture files: every clip's picture is missing.
    services.images = [](const std::string&) { return Kesto::SharedImageHandle(); };
    ItemServices previousServices = SetItemServices(services);

    CreateLevelObjects(sceneRoot);
    ApplyLevelObjectSettings(levelNode);
    RegisterAllPartsForZOrder();

    for (const auto& [name, item] : GetPickItemRegistry()) {
        for (int y = -8; y < 800; y += 64)
            for (int x = -8; x < 1040; x += 64)
                item->HitTest(x, y);
        for (const ItemPoint& point : item->GetRegion().Points()) {
            item->HitTest(point.x, point.y);
            item->SetHighlighted(point, true);
            item->SetHighlighted(point, false);
        }
        item->IsPickable(true);
    }

    ActivateAllItems();
    frameTime = 0.01f;
    for (int step = 0; step < 4; ++step)
        UpdateAllItems();
    frameTime = 0.0f;

    Kesto::MemoryImage image;
    image.Create(64, 48);
    {
        Kesto::Graphics g(&image);
        for (KtItemPart* part : board.parts)
            if (part->GetOwner() != nullptr && part->GetOwner()->IsVisible() && part->IsVisible())
                part->Draw(g);
    }

    ClearLevelObjects();
    SetItemServices(previousServices);
    SetItemBoard(previous);
    return 0;
}
