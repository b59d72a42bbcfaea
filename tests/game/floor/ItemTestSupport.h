#pragma once

// Shared fixtures of the item tests: a scratch working folder that holds clip files, a board
// that records what the items hand it, pictures made in memory, and a play-trace recorder.

#include "engine/graphics/MemoryImage.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelObjects.h"
#include "game/shell/PlayTrace.h"
#include "tools/anm/AnmWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace ItemTest {

namespace fs = std::filesystem;

// Clip file bytes from a description (see tools/anm/AnmWriter.h).
inline std::vector<uint8_t> ClipBytes(const std::string& description)
{
    AnmWriter::Description parsed;
    std::string error;
    EXPECT_TRUE(AnmWriter::Parse(description, parsed, error)) << error;
    return AnmWriter::Write(parsed);
}

// "clip NAME IMAGE CANVAS MODE RATE" with COUNT frames of W x H at offset (DX, DY).
inline std::string Clip(const std::string& name, int count = 1, int rate = 0,
                        const std::string& mode = "loop", int width = 8, int height = 8, int dx = 0,
                        int dy = 0, int canvas = 64)
{
    std::string text = "clip " + name + " pics/" + name + ".png " + std::to_string(canvas) + " " + mode +
                       " " + std::to_string(rate) + "\n";
    for (int i = 0; i < count; ++i)
        text += "frame 0 0 " + std::to_string(width) + " " + std::to_string(height) + " " +
                std::to_string(dx) + " " + std::to_string(dy) + "\n";
    return text;
}

// A fresh working folder for the test's lifetime, so "anm\NAME.anm" reads its files.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = fs::temp_directory_path() / ("kt-floor-" + std::to_string(::getpid())) /
                  (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "anm");
        mOld = fs::current_path();
        fs::current_path(mFolder);
    }
    ~ScratchFolder()
    {
        fs::current_path(mOld);
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes anm/NAME.anm from a description.
    void WriteClips(const std::string& part, const std::string& description) const
    {
        const std::vector<uint8_t> bytes = ClipBytes(description);
        std::ofstream(mFolder / "anm" / (part + ".anm"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    fs::path mFolder;
    fs::path mOld;
};

// Records what the items hand the board.
class RecordingBoard : public ItemBoard
{
public:
    void DeferImageRelease(Kesto::SharedImageHandle handle) override
    {
        released.push_back(std::move(handle));
    }
    void AddPart(KtItemPart* part, bool movable) override
    {
        order.push_back(part->GetOwner()->GetName() + ":" + part->GetName() + (movable ? " movable" : ""));
    }
    void AddZOverPart(KtItemPart* part) override
    {
        order.push_back(part->GetOwner()->GetName() + ":" + part->GetName() + " zover");
    }
    void SolveZOrder() override { order.push_back("solve"); }
    RouteMover* GetRouteMover(const std::string& name) const override
    {
        const auto found = movers.find(name);
        return found == movers.end() ? nullptr : found->second;
    }
    void MarkZOrderDirty() override { ++dirtyMarks; }

    std::vector<Kesto::SharedImageHandle> released;
    std::vector<std::string> order;
    // Walker name -> its route mover.
    std::map<std::string, RouteMover*> movers;
    int dirtyMarks = 0;
};

// A picture of W x H pixels, all of one colour (0xAARRGGBB).
inline Kesto::MemoryImage* SolidImage(int width, int height, uint32_t argb)
{
    auto* image = new Kesto::MemoryImage();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), argb);
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

// Sets the board and services for the test's lifetime and destroys every item at its end;
// counts the pictures the parts ask for by file name.
class ItemWorld
{
public:
    ItemWorld()
    {
        mOldBoard = SetItemBoard(&board);
        ItemServices services;
        services.images = [this](const std::string& file) {
            ++loads[file];
            Kesto::SharedImageHandle handle;
            const auto found = pictures.find(file);
            handle.Assign(found != pictures.end() ? new Kesto::MemoryImage(*found->second)
                                                  : SolidImage(64, 64, 0xFF808080));
            return handle;
        };
        services.locateOccupant = [this](const KtItem& place) -> KtItem* {
            const auto found = occupants.find(place.GetName());
            return found == occupants.end() ? nullptr : FindItem(found->second);
        };
        mOldServices = SetItemServices(std::move(services));
    }
    ~ItemWorld()
    {
        DestroyAllItems();
        SetItemServices(std::move(mOldServices));
        SetItemBoard(mOldBoard);
    }
    ItemWorld(const ItemWorld&) = delete;
    ItemWorld& operator=(const ItemWorld&) = delete;

    RecordingBoard board;
    std::map<std::string, int> loads;
    // Pictures by file name; any other file is a 64 x 64 grey square.
    std::map<std::string, std::unique_ptr<Kesto::MemoryImage>> pictures;
    // Place name -> occupant name.
    std::map<std::string, std::string> occupants;

private:
    ItemBoard* mOldBoard = nullptr;
    ItemServices mOldServices;
};

// The play trace while it lives, one "subject event" string per event.
class TraceCapture
{
public:
    TraceCapture()
    {
        mOld = SetPlayTraceSink([this](std::string_view subject, std::string_view event) {
            lines.push_back(std::string(subject) + " " + std::string(event));
        });
    }
    ~TraceCapture() { SetPlayTraceSink(mOld); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> lines;

private:
    PlayTraceSink mOld;
};

// Parses a document held by the test.
inline std::unique_ptr<XmlDocument> Document(const std::string& text)
{
    auto document = std::make_unique<XmlDocument>();
    EXPECT_TRUE(XmlLoadBuffer(text.data(), text.size(), *document)) << text;
    return document;
}

} // namespace ItemTest
