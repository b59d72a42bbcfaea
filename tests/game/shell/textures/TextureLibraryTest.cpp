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
