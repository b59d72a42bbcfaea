// The shared-image cache (keys, counts, clean-up, handles) and the memory-image set with its
// display-reset passes.
#include "engine/graphics/SharedImageRegistry.h"

#include "engine/core/StringUtils.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Kesto::MemoryImage;
using Kesto::SharedImageHandle;
using Kesto::SharedImageRegistry;

namespace {

// Makes a 1 x 1 image per load (none for names containing "missing") and counts the loads.
class CountingLoader : public Kesto::SharedImageLoader
{
public:
    // Counts the load before looking at the name, so a load that fails is counted too and the
    // tests can tell one failure from a retry. The lock covers the count alone, so two threads may
    // build images at the same time.
    std::unique_ptr<MemoryImage> LoadImageFile(const std::string& path) override
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            ++mLoads[path];
        }
        if (path.find("missing") != std::string::npos)
            return nullptr;
        auto image = std::make_unique<MemoryImage>();
        image->mName = path;
        // Opaque alpha with the path's length in the low bits: "a.png" gives 0xFF000005.
        uint32_t pixel = 0xFF000000u | uint32_t(path.size());
        image->SetPixels(&pixel, 1, 1, false);
        return image;
    }

    // Asking for a path that was not loaded adds an entry of 0 to the map, which leaves TotalLoads
    // unchanged.
    int Loads(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mLoads[path];
    }

    int TotalLoads()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        int total = 0;
        for (const auto& [path, count] : mLoads)
            total += count;
        return total;
    }

private:
    std::mutex mMutex;
    // Keyed by the exact spelling the registry passed on, so "gfx\\Ball.png" and "gfx\\ball.png"
    // are counted apart. Guarded by mMutex.
    std::map<std::string, int> mLoads;
};

class SharedImageRegistryTest : public testing::Test
{
protected:
    // Declared before the registry, which is given its address, so it is destroyed after it.
    CountingLoader mLoader;
    SharedImageRegistry mRegistry{nullptr, &mLoader};
};

TEST_F(SharedImageRegistryTest, KeysIgnoreCaseAndTheVariantMakesItsOwnRecord)
{
    bool created = false;
    SharedImageHandle first = mRegistry.GetSharedImage("gfx\\Ball.png", "", &created);
    EXPECT_TRUE(created);
    // The flag still holds true from the first call, so the check below shows that the registry
    // writes false as well as true.
    SharedImageHandle second = mRegistry.GetSharedImage("GFX\\BALL.PNG", "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(first.GetRecord(), second.GetRecord());
    // One count for each of the two handles; the registry's own entry adds none.
    EXPECT_EQ(first.GetRecord()->mRefCount.load(), 2);
    ASSERT_NE(first.GetImage(), nullptr);
    // Loaded once, with the name as first requested.
    EXPECT_EQ(mLoader.Loads("gfx\\Ball.png"), 1);
    EXPECT_EQ(first.GetImage()->mName, "gfx\\Ball.png");

    SharedImageHandle variant = mRegistry.GetSharedImage("gfx\\ball.png", "Big", &created);
    EXPECT_TRUE(created);
    SharedImageHandle sameVariant = mRegistry.GetSharedImage("gfx\\ball.png", "BIG", &created);
    EXPECT_FALSE(created);
    EXPECT_NE(variant.GetRecord(), first.GetRecord());
    EXPECT_EQ(variant.GetRecord(), sameVariant.GetRecord());
    // The base image was loaded under "gfx\\Ball.png", so this spelling counts just the variant's
    // load: one for the two requests "Big" and "BIG".
    EXPECT_EQ(mLoader.Loads("gfx\\ball.png"), 1);
    // The base record and the "Big" record; four requests made no more than these two.
    EXPECT_EQ(mRegistry.SharedImageCount(), 2u);
}

TEST_F(SharedImageRegistryTest, BangNamesGiveEmptyImagesAndFailedLoadsAreNotRetried)
{
    // The leading "!" keeps the name from the loader: an image object exists, but with width 0 and
    // no load counted.
    SharedImageHandle blank = mRegistry.GetSharedImage("!canvas", "");
    ASSERT_NE(blank.GetImage(), nullptr);
    EXPECT_EQ(blank.GetImage()->GetWidth(), 0);
    EXPECT_EQ(mLoader.TotalLoads(), 0);

    SharedImageHandle missing = mRegistry.GetSharedImage("missing.png", "");
    // The record stays in the registry with a null image. Finding that record is what spares the
    // second request another load.
    EXPECT_EQ(missing.GetRecord()->mImage, nullptr);
    EXPECT_EQ(missing.GetImage(), nullptr);
    EXPECT_EQ(missing.GetSharedImage(), nullptr);
    bool created = true;
    SharedImageHandle again = mRegistry.GetSharedImage("MISSING.PNG", "", &created);
    EXPECT_FALSE(created);
    // Summed over both spellings, because a retry would be counted under the upper-case one.
    EXPECT_EQ(mLoader.Loads("missing.png") + mLoader.Loads("MISSING.PNG"), 1);
}

TEST_F(SharedImageRegistryTest, AReleasedImageLivesUntilTheNextCleanUp)
{
    // Kept past the handle's scope to compare addresses. That works as long as no clean-up pass
    // has run, since the record keeps the image until then.
    MemoryImage* image = nullptr;
    {
        SharedImageHandle handle = mRegistry.GetSharedImage("a.png", "");
        image = handle.GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(mRegistry.IsCleanUpDue());
    }
    // Dropping the last handle just marks a clean-up as due; the record and its image stay in
    // place.
    EXPECT_TRUE(mRegistry.IsCleanUpDue());
    EXPECT_EQ(mRegistry.SharedImageCount(), 1u);

    // Requested again before the pass: the same image, nothing loaded.
    bool created = true;
    SharedImageHandle again = mRegistry.GetSharedImage("a.png", "", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(again.GetImage(), image);
    // A clean-up is still due from the earlier drop, but the count is back at 1, so the pass must
    // look at the count itself and keep the record.
    mRegistry.CleanSharedImages();
    EXPECT_EQ(mRegistry.SharedImageCount(), 1u);
    EXPECT_EQ(mLoader.Loads("a.png"), 1);

    // Released and cleaned: the next request loads anew.
    again.Release();
    again.Release(); // a second release does nothing
    EXPECT_EQ(mRegistry.SharedImageCount(), 1u);
    mRegistry.CleanSharedImages();
    EXPECT_EQ(mRegistry.SharedImageCount(), 0u);
    EXPECT_FALSE(mRegistry.IsCleanUpDue());
    // The record was removed by the pass, so this makes a new one and brings the loads of "a.png"
    // to 2.
    SharedImageHandle fresh = mRegistry.GetSharedImage("a.png", "", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(mLoader.Loads("a.png"), 2);
}

TEST_F(SharedImageRegistryTest, CleanUpRunsOnlyWhenACountDropped)
{
    SharedImageHandle held = mRegistry.GetSharedImage("held.png", "");
    {
        SharedImageHandle dropped = mRegistry.GetSharedImage("dropped.png", "");
    }
    // The pass removes the record whose count fell to 0 and leaves the held one, so 1 of 2
    // remains.
    mRegistry.CleanSharedImages();
    EXPECT_EQ(mRegistry.SharedImageCount(), 1u);
    EXPECT_NE(held.GetImage(), nullptr);
    // No count has dropped since the last pass, so a second one changes nothing.
    mRegistry.CleanSharedImages();
    EXPECT_EQ(mRegistry.SharedImageCount(), 1u);
}

// The handle operations from a source handle holding a record, an own image or nothing: what
// the target holds afterwards, the record's count (the keeper handle included), and that what
// the target holds outlives the source.
TEST_F(SharedImageRegistryTest, HandleCopyAndAssignTable)
{
    // What the source handle holds before the operation.
    enum class From
    {
        Empty,
        Record,
        Own
    };
    // The first three operations read the source handle; the last two hand the target a record or
    // an image directly and leave the source empty.
    enum class Op
    {
        Copy,
        Assign,
        Move,
        AssignRecord,
        AssignImage
    };
    struct Case
    {
        const char* name;
        From from;
        Op op;
        bool targetHasRecord;
        bool targetHasOwn;
        // The count expected while keeper, source and target all exist. Copying a record handle
        // gives 1 + 1 + 1 = 3; moving it passes the source's count on, which gives 2; with an own
        // image or nothing, the keeper's 1 is left.
        int count;
    };
    // Copying and assigning differ for an own image: a copy shares it, while assignment leaves the
    // target with neither record nor image.
    const Case cases[] = {
        {"copy of a record handle", From::Record, Op::Copy, true, false, 3},
        {"copy of an own-image handle shares the image", From::Own, Op::Copy, false, true, 1},
        {"copy of an empty handle", From::Empty, Op::Copy, false, false, 1},
        {"assign from a record handle", From::Record, Op::Assign, true, false, 3},
        {"assign from an own-image handle ends empty", From::Own, Op::Assign, false, false, 1},
        {"assign from an empty handle", From::Empty, Op::Assign, false, false, 1},
        {"move of a record handle", From::Record, Op::Move, true, false, 2},
        {"move of an own-image handle", From::Own, Op::Move, false, true, 1},
        {"assign a record", From::Empty, Op::AssignRecord, true, false, 2},
        {"assign an image", From::Empty, Op::AssignImage, false, true, 1},
    };
    const uint32_t pixel = 0xFF123456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No clean-up pass runs in the loop, so each round finds the same record again, back at a
        // count of 1 once the round's handle exists.
        SharedImageHandle keeper = mRegistry.GetSharedImage("table.png", "");
        Kesto::SharedImageRecord* record = keeper.GetRecord();
        // On the heap so that it can be destroyed before the target, which shows whether the
        // target depends on it.
        auto source = std::make_unique<SharedImageHandle>();
        if (c.from == From::Record)
            source->Assign(record);
        if (c.from == From::Own) {
            // Nothing in the test deletes this image; that is left to the handles that hold it.
            auto* own = new MemoryImage();
            own->SetPixels(&pixel, 1, 1, false);
            source->Assign(own);
        }
        // Read before the operation, since a move leaves the source empty.
        MemoryImage* sourceImage = source->GetImage();

        std::optional<SharedImageHandle> target;
        switch (c.op) {
        case Op::Copy:
            target.emplace(*source);
            break;
        case Op::Assign: {
            // The target held another record first: assigning lets go of it.
            target.emplace(mRegistry.GetSharedImage("other.png", ""));
            // The record can still be read at count 0 after the assignment, because removal waits
            // for a clean-up pass.
            Kesto::SharedImageRecord* other = target->GetRecord();
            *target = *source;
            EXPECT_EQ(other->mRefCount.load(), 0);
            EXPECT_TRUE(mRegistry.IsCleanUpDue());
            break;
        }
        case Op::Move:
            target.emplace(std::move(*source));
            // A moved-from handle must hold nothing, or its destruction would give up a count or
            // an image that now belongs to the target.
            EXPECT_EQ(source->GetRecord(), nullptr);
            EXPECT_FALSE(source->HasOwnImage());
            break;
        case Op::AssignRecord:
            target.emplace();
            target->Assign(record);
            break;
        case Op::AssignImage: {
            target.emplace();
            auto* image = new MemoryImage();
            image->SetPixels(&pixel, 1, 1, false);
            target->Assign(image);
            // The source is empty in this case, so the image to compare with is the one handed to
            // the target.
            sourceImage = image;
            break;
        }
        }
        EXPECT_EQ(target->GetRecord() != nullptr, c.targetHasRecord);
        EXPECT_EQ(target->HasOwnImage(), c.targetHasOwn);
        EXPECT_EQ(record->mRefCount.load(), c.count);

        // The source goes; whatever the target shows must still be alive.
        source.reset();
        if (c.targetHasOwn) {
            ASSERT_EQ(target->GetImage(), sourceImage);
            // Reads through the pointer as well as comparing it: an equal address alone would not
            // show that the image outlived the source.
            EXPECT_EQ(target->GetImage()->GetPixels()[0], pixel);
        }
        target.reset();
        // With source and target gone, the keeper's count is all that is left; a higher number
        // would be a leaked count, a lower one a double release.
        EXPECT_EQ(record->mRefCount.load(), 1);
    }
}

TEST_F(SharedImageRegistryTest, AssigningAHandleToItselfKeepsItsRecord)
{
    SharedImageHandle handle = mRegistry.GetSharedImage("self.png", "");
    Kesto::SharedImageRecord* record = handle.GetRecord();
    // A second name for the same handle, as compilers warn about a plain self-assignment.
    SharedImageHandle& alias = handle;
    handle = alias;
    handle.Assign(record);
    EXPECT_EQ(handle.GetRecord(), record);
    EXPECT_EQ(record->mRefCount.load(), 1);
    // The final count alone would not be enough: letting go before taking hold again would pass
    // through 0 and could leave a clean-up due.
    EXPECT_FALSE(mRegistry.IsCleanUpDue());
}

TEST_F(SharedImageRegistryTest, TwoLoaderThreadsAtOnceLoadEachImageOnce)
{
    constexpr int kImages = 40;
    std::vector<SharedImageHandle> handles[2];
    std::atomic<bool> go{false};
    auto load = [&](int thread) {
        // Holds the first thread back until the second has been created, so that their requests
        // overlap.
        while (!go.load()) {
        }
        for (int i = 0; i < kImages; ++i) {
            // Both threads ask for every image, in opposite orders and spellings.
            int n = thread == 0 ? i : kImages - 1 - i;
            std::string name = "gfx\\image" + std::to_string(n) + ".png";
            // Each thread fills its own vector, so the handles need no lock; the registry is the
            // one thing both threads change.
            handles[thread].push_back(
                mRegistry.GetSharedImage(thread == 0 ? name : Kesto::ToUpper(name), ""));
        }
    };
    std::thread first(load, 0);
    std::thread second(load, 1);
    go.store(true);
    first.join();
    second.join();

    EXPECT_EQ(mRegistry.SharedImageCount(), size_t(kImages));
    EXPECT_EQ(mLoader.TotalLoads(), kImages);
    for (int i = 0; i < kImages; ++i) {
        const SharedImageHandle& a = handles[0][size_t(i)];
        // The second thread went backwards, so image 5 is at index 5 in the first vector and at 40
        // - 1 - 5 = 34 in this one.
        const SharedImageHandle& b = handles[1][size_t(kImages - 1 - i)];
        EXPECT_EQ(a.GetRecord(), b.GetRecord());
        // Neither thread saw the record before its image was there.
        ASSERT_NE(a.GetImage(), nullptr);
        EXPECT_EQ(a.GetImage(), b.GetImage());
        EXPECT_EQ(a.GetRecord()->mRefCount.load(), 2);
    }
    // Both sets of handles must go before the pass, as a record with a count left would stay.
    handles[0].clear();
    handles[1].clear();
    mRegistry.CleanSharedImages();
    EXPECT_EQ(mRegistry.SharedImageCount(), 0u);
}

// Forwards memory-image registration to a registry, as the application's image host does.
class RegistryHost : public Kesto::ImageHost
{
public:
    explicit RegistryHost(SharedImageRegistry& registry) : mRegistry(registry) {}
    void AddMemoryImage(MemoryImage* image) override { mRegistry.AddMemoryImage(image); }
    void RemoveMemoryImage(MemoryImage* image) override { mRegistry.RemoveMemoryImage(image); }

private:
    // A reference, not a copy: the registry has to outlive the host and every image that reports
    // to it.
    SharedImageRegistry& mRegistry;
};

// Records which display-reset operation reached it.
class WatchedImage : public MemoryImage
{
public:
    // The base constructor receives the host and registers the image through it. The overrides
    // below note the call in place of doing the work, and read mName when called, so a name set
    // after construction is seen.
    WatchedImage(Kesto::ImageHost* host, std::vector<std::string>& calls) : MemoryImage(host), mCalls(calls)
    {}
    void ReapplyStorageOptions() override { mCalls.push_back(mName + ":reapply"); }
    void DropNativeData() override { mCalls.push_back(mName + ":native"); }
    void DropAllCaches() override { mCalls.push_back(mName + ":all"); }

private:
    std::vector<std::string>& mCalls;
};

TEST(SharedImageRegistry, MemoryImagesRegisterForTheirLifeAndGetEveryResetPass)
{
    SharedImageRegistry registry;
    // Registry, host and call list are declared before the images, so they are still there when
    // the images are destroyed and unregister.
    RegistryHost host(registry);
    std::vector<std::string> calls;
    auto a = std::make_unique<WatchedImage>(&host, calls);
    a->mName = "a";
    auto b = std::make_unique<WatchedImage>(&host, calls);
    b->mName = "b";
    EXPECT_EQ(registry.MemoryImageCount(), 2u);
    EXPECT_TRUE(registry.HasMemoryImage(a.get()));

    // DropImageCaches reaches DropNativeData, RestoreImagesAfterReset reaches
    // ReapplyStorageOptions, and ReleaseImageSurfaces reaches DropAllCaches.
    registry.DropImageCaches();
    registry.RestoreImagesAfterReset();
    registry.ReleaseImageSurfaces();
    // Six calls together with the six different names below mean that each image got each pass
    // exactly once. The order within a pass is left open.
    EXPECT_EQ(calls.size(), 6u);
    for (const char* expected : {"a:native", "b:native", "a:reapply", "b:reapply", "a:all", "b:all"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;

    // A destroyed image leaves the set; later passes do not touch it.
    MemoryImage* gone = a.get();
    a.reset();
    // The old address serves as a look-up key and is not dereferenced.
    EXPECT_FALSE(registry.HasMemoryImage(gone));
    calls.clear();
    registry.RestoreImagesAfterReset();
    EXPECT_EQ(calls, std::vector<std::string>{"b:reapply"});
}

TEST(SharedImageRegistry, CleanUpDeletesImagesThatUnregisterThemselves)
{
    // Shared images are memory images of the same application: deleting one in the clean-up
    // pass takes it out of the set under the same (re-entrant) lock.
    Kesto::CritSection displayLock;
    SharedImageRegistry registry(&displayLock);
    RegistryHost host(registry);
    class HostedLoader : public Kesto::SharedImageLoader
    {
    public:
        explicit HostedLoader(Kesto::ImageHost& host) : mHost(host) {}
        std::unique_ptr<MemoryImage> LoadImageFile(const std::string&) override
        {
            // Given the host, the image registers itself with the registry while that registry is
            // still serving the request.
            return std::make_unique<MemoryImage>(&mHost);
        }

    private:
        Kesto::ImageHost& mHost;
    } loader(host);
    // Set afterwards because of a circle: the loader needs the host, and the host needs the
    // registry.
    registry.SetLoader(&loader);
    {
        SharedImageHandle handle = registry.GetSharedImage("x.png", "");
        EXPECT_EQ(registry.MemoryImageCount(), 1u);
    }
    registry.CleanSharedImages();
    // Deleting the record's image also ran its unregistration, so both counts fall to 0 in one
    // pass.
    EXPECT_EQ(registry.MemoryImageCount(), 0u);
    EXPECT_EQ(registry.SharedImageCount(), 0u);
}

TEST(SharedImageRegistry, TheDefaultLoaderDecodesFilesWithTheirAlphaImage)
{
    ImageFixtures::ScratchFolder folder;
    ImageFixtures::TgaSpec color;
    color.width = 1;
    color.height = 1;
    color.pixels = {0xFF102030};
    ImageFixtures::WriteFile(folder.Path() / "gfx" / "a.tga", ImageFixtures::MakeTga(color));
    ImageFixtures::TgaSpec alpha = color;
    // The alpha image's low byte, 0x77, becomes the alpha of the result: 0xFF102030 turns into
    // 0x77102030.
    alpha.pixels = {0x00000077};
    ImageFixtures::WriteFile(folder.Path() / "gfx" / "_a.tga", ImageFixtures::MakeTga(alpha));

    // No loader is given, so the registry falls back on its default one.
    SharedImageRegistry registry;
    SharedImageHandle handle = registry.GetSharedImage("gfx\\a", "");
    ASSERT_NE(handle.GetImage(), nullptr);
    // The image keeps the name as requested, without the extension of the file that was found.
    EXPECT_EQ(handle.GetImage()->mName, "gfx\\a");
    EXPECT_EQ(handle.GetImage()->GetWidth(), 1);
    EXPECT_EQ(handle.GetImage()->GetPixels()[0], 0x77102030u);
    EXPECT_EQ(registry.GetSharedImage("gfx\\none", "").GetImage(), nullptr);
}

} // namespace
