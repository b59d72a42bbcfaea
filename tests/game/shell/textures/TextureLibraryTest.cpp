#include "TextureTestSupport.h"
#include "game/shell/GameLog.h"

#include <gtest/gtest.h>

using TextureTest::CountingLibrary;

TEST(KtImageHandle, ImageIsInMemoryExactlyWhileLocked)
{
    CountingLibrary fixture({"a"});
    KtImageHandle first = fixture.library.GetHandle("a");
    KtImageHandle second = fixture.library.GetHandle("a");
    KtImageDesc* desc = first.GetDesc();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->image, nullptr);

    first.Lock();
    first.Lock();
    second.Lock();
    EXPECT_EQ(fixture.loads, 1);
    EXPECT_EQ(desc->lockCount, 2);
    first.Unlock();
    EXPECT_NE(desc->image, nullptr);
    second.Unlock();
    second.Unlock();
    EXPECT_EQ(desc->image, nullptr);
    EXPECT_EQ(desc->lockCount, 0);

    // GetImage locks on demand; a second lock cycle loads again.
    EXPECT_NE(first.GetImage(), nullptr);
    EXPECT_TRUE(first.IsLocked());
    EXPECT_EQ(fixture.loads, 2);
    first.Release();
    EXPECT_EQ(desc->image, nullptr);
    EXPECT_EQ(first.GetDesc(), nullptr);
}

TEST(KtImageHandle, AssignAndCopyShareTheDescriptor)
{
    CountingLibrary fixture({"a", "b"});
    KtImageHandle locked = fixture.library.GetHandle("a");
    locked.Lock();
    KtImageHandle assigned = fixture.library.GetHandle("b");
    assigned.Lock();
    assigned.Assign(locked);
    EXPECT_EQ(fixture.library.GetHandle("b").GetDesc()->lockCount, 0) << "b was given back";
    KtImageDesc* a = locked.GetDesc();
    EXPECT_EQ(a->lockCount, 2);

    KtImageHandle copy(locked);
    EXPECT_FALSE(copy.IsLocked());
    EXPECT_EQ(copy.GetDesc(), a);
    // Copy-assigning over a locked handle gives its lock back first.
    assigned = copy;
    EXPECT_EQ(a->lockCount, 1);

    locked.Release();
    EXPECT_EQ(a->image, nullptr);

    KtImageHandle none;
    none.Lock();
    EXPECT_EQ(none.GetImage(), nullptr);
    none.Unlock();
}

// Each picture of the fixture is 4 x 3 pixels: 48 bytes.
TEST(TextureLibrary, KeptImagesComeBackWithoutLoadingWhileTheBudgetHoldsThem)
{
    CountingLibrary fixture({"a", "b", "c", "bad"});
    TextureLibrary& library = fixture.library;
    library.SetKeptBytes(100);
    auto cycle = [&](const char* id) {
        KtImageHandle handle = library.GetHandle(id);
        handle.Lock();
        handle.Unlock();
    };
    cycle("a");
    cycle("b");
    EXPECT_EQ(fixture.loads, 2);
    EXPECT_EQ(library.KeptBytesInUse(), 96u);
    EXPECT_NE(library.GetHandle("a").GetDesc()->image, nullptr) << "released, still decoded";

    // A third picture passes the budget: the least recently released one goes.
    cycle("c");
    EXPECT_EQ(library.GetHandle("a").GetDesc()->image, nullptr);
    EXPECT_EQ(library.KeptBytesInUse(), 96u);

    // A kept picture is taken back without loading; while locked it is not counted as kept.
    KtImageHandle b = library.GetHandle("b");
    b.Lock();
    EXPECT_EQ(fixture.loads, 3);
    EXPECT_EQ(library.KeptBytesInUse(), 48u);
    cycle("a");
    EXPECT_EQ(fixture.loads, 4) << "a was gone and loads again";
    b.Unlock();
    // b was released last: c, the oldest now, went to make room.
    EXPECT_EQ(library.GetHandle("c").GetDesc()->image, nullptr);
    EXPECT_NE(library.GetHandle("b").GetDesc()->image, nullptr);

    // A picture that does not load keeps nothing.
    cycle("bad");
    EXPECT_EQ(library.KeptBytesInUse(), 96u);

    // A smaller budget lets the oldest go at once; 0 keeps nothing.
    library.SetKeptBytes(50);
    EXPECT_EQ(library.GetHandle("a").GetDesc()->image, nullptr);
    EXPECT_NE(library.GetHandle("b").GetDesc()->image, nullptr);
    library.SetKeptBytes(0);
    EXPECT_EQ(library.KeptBytesInUse(), 0u);
    EXPECT_EQ(library.GetHandle("b").GetDesc()->image, nullptr);
    cycle("a");
    EXPECT_EQ(library.GetHandle("a").GetDesc()->image, nullptr);
}

// A released picture the library keeps decoded is not loaded to anyone who asks: its rectangle
// is all zeros with the warning, as for a picture deleted, until a lock takes it back.
TEST(TextureLibrary, AKeptPictureAnswersAsNotLoadedUntilLockedAgain)
{
    std::vector<std::string> lines;
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    for (size_t kept : {size_t(0), size_t(100)}) {
        SCOPED_TRACE(kept);
        CountingLibrary fixture({"a"});
        fixture.library.SetKeptBytes(kept);
        KtImageHandle a = fixture.library.GetHandle("a");
        a.Lock();
        EXPECT_EQ(a.GetDesc()->GetRect(), Kesto::IntRect(0, 0, 4, 3));
        a.Unlock();
        lines.clear();
        EXPECT_EQ(a.GetDesc()->GetRect(), Kesto::IntRect());
        EXPECT_EQ(lines.size(), 1u);
        a.Lock();
        EXPECT_EQ(a.GetDesc()->GetRect(), Kesto::IntRect(0, 0, 4, 3));
        EXPECT_EQ(fixture.loads, kept ? 1 : 2);
        a.Unlock();
    }
    SetLogCapture({});
}

TEST(TextureLibrary, APictureLargerThanTheBudgetIsNotKeptAndClearDropsTheKeptOnes)
{
    CountingLibrary fixture({"a", "b"});
    TextureLibrary& library = fixture.library;
    library.SetKeptBytes(47);
    KtImageHandle a = library.GetHandle("a");
    a.Lock();
    a.Unlock();
    EXPECT_EQ(a.GetDesc()->image, nullptr);
    EXPECT_EQ(library.KeptBytesInUse(), 0u);

    library.SetKeptBytes(48);
    KtImageHandle b = library.GetHandle("b");
    b.Lock();
    b.Release();
    EXPECT_EQ(library.KeptBytesInUse(), 48u);
    // The kept image goes with its descriptor.
    library.Clear();
    EXPECT_EQ(library.KeptBytesInUse(), 0u);
    EXPECT_EQ(library.Size(), 0u);
}

TEST(TextureLibrary, ListsOnlyFilesThatOpenAndKeepsTheFirstId)
{
    CountingLibrary fixture({"a"});
    XmlDocument document;
    const std::string existing = (fixture.folder / "a.png").string();
    const std::string other = (fixture.folder / "other.png").string();
    std::ofstream(other) << "x";
    const std::string xml = "<root><texture id='a' file='" + other + "'/><texture id='gone' file='" +
                            (fixture.folder / "missing.png").string() + "'/><texture id='c' file='" + other +
                            "'/></root>";
    document.load_string(xml.c_str());
    fixture.library.Load(document.child("root"));
    EXPECT_EQ(fixture.library.Size(), 2u);
    EXPECT_EQ(fixture.library.GetHandle("a").GetDesc()->path, existing);
    EXPECT_EQ(fixture.library.GetHandle("gone").GetDesc(), nullptr);
    EXPECT_EQ(fixture.library.GetHandle("c").GetDesc()->path, other);
}

TEST(KtImageDesc, GetRectWarnsWithoutImage)
{
    std::vector<std::string> lines;
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    CountingLibrary fixture({"good", "bad"});
    KtImageHandle good = fixture.library.GetHandle("good");
    KtImageHandle bad = fixture.library.GetHandle("bad");
    good.Lock();
    bad.Lock();
    EXPECT_EQ(good.GetDesc()->GetRect(), Kesto::IntRect(0, 0, 4, 3));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(bad.GetDesc()->GetRect(), Kesto::IntRect());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "WARNING: Trying to call KtImageDesc::GetRect() with empty image. File: '" +
                            bad.GetDesc()->path + "'");
    good.Release();
    bad.Release();
    SetLogCapture({});
}
