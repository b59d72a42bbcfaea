// Parsing resource descriptions into entries, loading groups of images and fonts, and the
// failure texts with the line and file they were found at.
#include "engine/resources/ResourceManager.h"

#include "engine/app/KestoAppBase.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/MarkupReader.h"
#include "engine/resources/ResourceValues.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace Kesto;

bool ParseText(ResourceManager& manager, const std::string& text, const std::string& name = "res.xml")
{
    // The reader ends with this call, so entries and error texts that tests look at afterwards
    // must not depend on it.
    MarkupReader reader;
    reader.OpenMemory(text.data(), text.size(), name);
    return manager.ParseDescription(reader);
}

std::string Section(const std::string& body, const std::string& group = "Init")
{
    return "<ResourceManifest>\n<Resources id=\"" + group + "\">\n" + body +
           "\n</Resources>\n</ResourceManifest>\n";
}

// A description of several sections: (group, body) pairs.
std::string Manifest(std::initializer_list<std::pair<std::string, std::string>> sections)
{
    // Sections are written in the given order, which matters because defaults set in one still
    // hold in the next.
    std::string text = "<ResourceManifest>\n";
    for (const auto& [group, body] : sections)
        text += "<Resources id=\"" + group + "\">\n" + body + "\n</Resources>\n";
    return text + "</ResourceManifest>\n";
}

// Returns null for an unknown id. The cast relies on the image map holding nothing but ImageRes
// entries.
const ResourceManager::ImageRes* Image(const ResourceManager& manager, const std::string& id)
{
    auto it = manager.GetImageMap().find(id);
    return it == manager.GetImageMap().end() ? nullptr
                                             : static_cast<const ResourceManager::ImageRes*>(it->second);
}

// The body is placed inside Section, and the error is the complete text, including the line and
// file added at its end.
struct ParseErrorCase
{
    const char* name;
    std::string body;
    std::string error;
};

class ResourceManagerParseErrors : public ::testing::TestWithParam<ParseErrorCase>
{};

TEST_P(ResourceManagerParseErrors, NameTheLineAndFile)
{
    ResourceManager manager(nullptr);
    EXPECT_FALSE(ParseText(manager, Section(GetParam().body)));
    EXPECT_TRUE(manager.HadError());
    EXPECT_EQ(manager.GetErrorText(), GetParam().error);
}

const ParseErrorCase kParseErrors[] = {
    {"NoPath", "<Image id=\"a\"/>", "No path specified. on Line 3 in File 'res.xml'"},
    {"EmptyPath", "\n\n<Image path=\"\"/>", "No path specified. on Line 5 in File 'res.xml'"},
    {"AlreadyDefined", "<Image path=\"a.png\"/>\n<Image id=\"a\" path=\"b.png\"/>",
     "Resource already defined. on Line 4 in File 'res.xml'"},
    {"BadAnimation", "<Image path=\"a.png\" anim=\"bounce\"/>",
     "Invalid animation type. on Line 3 in File 'res.xml'"},
    {"SysFontWithoutSize", "<Font path=\"!sys:Arial\"/>",
     "SysFont needs point size on Line 3 in File 'res.xml'"},
    {"SysFontSizeZero", "<Font path=\"!sys:Arial\" size=\"0\"/>",
     "SysFont needs point size on Line 3 in File 'res.xml'"},
    {"UnknownElement", "<Picture path=\"a.png\"/>", "Invalid Section 'Picture' on Line 3 in File 'res.xml'"},
    {"TextInSection", "stray words", "Element Not Expected 'stray words' on Line 4 in File 'res.xml'"},
    {"ChildInsideElement", "<Image path=\"a.png\"><Font path=\"f\"/></Image>",
     "Unexpected element found. on Line 3 in File 'res.xml'"},
    {"ReaderFailure", "<Image path=\"a.png\"/>\n</Wrong>",
     "End 'Wrong' Doesn't Match Start 'Resources' on Line 4 in File 'res.xml'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResourceManagerParseErrors, ::testing::ValuesIn(kParseErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceManager, IdsPathsAndGroupsUnderSetDefaults)
{
    ResourceManager manager(nullptr);
    // The first image precedes SetDefaults and gets neither path nor prefix, so both cup.png
    // images can exist, as "cup" and "IMG_cup". The backslash ending the default path becomes a
    // slash, and the slash ending the prefix is dropped. A path starting with '!' gets no folder,
    // though its id is still prefixed. The defaults carry over into the Game section.
    ASSERT_TRUE(ParseText(manager, "<Manifest>"
                                   "<Resources id=\"Menu\">"
                                   "<Image path=\"plain/cup.png\"/>"
                                   "<SetDefaults path=\"images\\\" idprefix=\"IMG_/\"/>"
                                   "<Image path=\"cup.png\"/>"
                                   "<Image id=\"SAUCER\" path=\"sub/saucer.jpg\"/>"
                                   "<Image path=\"!program\"/>"
                                   "<Sound id=\"ding\" path=\"ding.ogg\"/>"
                                   "</Resources>"
                                   "<Resources id=\"Game\"><Image path=\"floor.png\"/></Resources>"
                                   "</Manifest>"))
        << manager.GetErrorText();
    struct Expected
    {
        const char* id;
        const char* path;
        const char* group;
        bool programMade;
    } expected[] = {
        {"cup", "plain/cup.png", "Menu", false},
        {"IMG_cup", "images/cup.png", "Menu", false},
        {"IMG_SAUCER", "images/sub/saucer.jpg", "Menu", false},
        {"IMG_!program", "!program", "Menu", true},
        {"IMG_floor", "images/floor.png", "Game", false},
    };
    for (const Expected& e : expected) {
        const ResourceManager::ImageRes* res = Image(manager, e.id);
        // Must be an ASSERT, as the lines below dereference the entry.
        ASSERT_NE(res, nullptr) << e.id;
        EXPECT_EQ(res->mPath, e.path) << e.id;
        EXPECT_EQ(res->mGroup, e.group) << e.id;
        EXPECT_EQ(res->mProgramMade, e.programMade) << e.id;
    }
    ASSERT_NE(manager.GetGroupList("Menu"), nullptr);
    // Four images make up the whole list: the Sound element parses without error but adds no
    // entry.
    EXPECT_EQ(manager.GetGroupList("Menu")->size(), 4u);
    EXPECT_EQ(manager.GetGroupList("Game")->size(), 1u);
    EXPECT_EQ(manager.GetImageMap().size(), 5u);
}

TEST(ResourceManager, ImageAttributes)
{
    ResourceManager manager(nullptr);
    // Covers presence-only flags, numbers out of range and the two ways of giving an animation its
    // frames. No picture is opened, so the files need not exist.
    ASSERT_TRUE(
        ParseText(manager, Section("<Image id=\"flags\" path=\"a.png\" nopal=\"false\" ddsurface=\"0\" "
                                   "a4r4g4b4 nobits2d alphacolor=\"0x00ff00\" variant=\"red\"/>\n"
                                   "<Image nobits3d id=\"grid\" path=\"b.png\" rows=\"0\" cols=\"-4\" "
                                   "alphacolor=\"123456789ABC\"/>\n"
                                   "<Image id=\"huge\" path=\"c.png\" rows=\"99999999999\" cols=\"3\"/>\n"
                                   "<Image id=\"anim\" path=\"d.png\" cols=\"4\" anim=\"PingPong\" "
                                   "framedelay=\"5\" begindelay=\"20\"/>\n"
                                   "<Image id=\"mapped\" path=\"e.png\" cols=\"3\" anim=\"loop\" "
                                   "framedelay=\"2\" framemap=\"2,,1\" perframedelay=\"7\"/>")))
        << manager.GetErrorText();

    const auto* flags = Image(manager, "flags");
    ASSERT_NE(flags, nullptr);
    // Flags count by presence, whatever their value.
    EXPECT_FALSE(flags->mPalettize);
    EXPECT_TRUE(flags->mDDSurface);
    EXPECT_TRUE(flags->mA4R4G4B4);
    EXPECT_FALSE(flags->mA8R8G8B8);
    // Without an application the manager counts as not 3D.
    EXPECT_TRUE(flags->mPurgeBits);
    EXPECT_EQ(flags->mAlphaColor, 0x00FF00u);
    EXPECT_EQ(flags->mVariant, "red");
    // Without an anim attribute there is no animation.
    EXPECT_EQ(flags->mAnimation.mType, CelAnimation::kNone);

    const auto* grid = Image(manager, "grid");
    // Rows of 0 and columns of -4 are both raised to 1, so an image has at least one cel.
    EXPECT_EQ(grid->mRows, 1);
    EXPECT_EQ(grid->mCols, 1);
    // Twelve hex digits don't fit in 32 bits; the value sticks at the maximum instead of keeping
    // the low digits, 0x56789ABC.
    EXPECT_EQ(grid->mAlphaColor, 0xFFFFFFFFu);
    // nobits3d applies only with 3D, so here it has no effect, whereas nobits2d above does.
    EXPECT_FALSE(grid->mPurgeBits);
    EXPECT_TRUE(grid->mPalettize);
    // A huge count is cut to the limit rather than wrapping round to some small or negative
    // number.
    EXPECT_EQ(Image(manager, "huge")->mRows, ResourceManager::kMaxCels);

    const auto* anim = Image(manager, "anim");
    EXPECT_EQ(anim->mAnimation.mType, CelAnimation::kPingPong);
    // Four cels run forward and then back without repeating either end, so the six-step cycle
    // shows 3 and 0 once per round.
    EXPECT_EQ(anim->mAnimation.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(anim->mAnimation.mFrameDelay, 5);
    ASSERT_FALSE(anim->mAnimation.mPerFrameDelays.empty());
    // begindelay replaces the delay of the first frame only as an entry of its own; the general
    // delay stays 5.
    EXPECT_EQ(anim->mAnimation.mPerFrameDelays[0], 20);

    const auto* mapped = Image(manager, "mapped");
    // The empty item between the commas counts as 0 and keeps its place, so "2,,1" has three
    // frames.
    EXPECT_EQ(mapped->mAnimation.mFrameMap, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(mapped->mAnimation.mFrameCount, 3);
}

TEST(ResourceManager, FontKinds)
{
    ResourceManager manager(nullptr);
    // bold="no" still makes the font bold, as flags count by presence for fonts too.
    ASSERT_TRUE(
        ParseText(manager, Section("<Font id=\"sys\" path=\"!sys:Arial\" shadow size=\"12\" bold=\"no\"/>\n"
                                   "<Font id=\"ref\" path=\"!ref:sys\"/>\n"
                                   "<Font id=\"img\" path=\"fonts/big.txt\" tags=\"a, b\"/>")));
    const auto& fonts = manager.GetFontMap();
    const auto* sys = static_cast<const ResourceManager::FontRes*>(fonts.at("sys"));
    EXPECT_TRUE(sys->mSysFont);
    // The "!sys:" mark is taken off the path and becomes a flag, while "!ref:" below stays in the
    // path and is resolved only when the font is loaded.
    EXPECT_EQ(sys->mPath, "Arial");
    EXPECT_EQ(sys->mSize, 12);
    EXPECT_TRUE(sys->mBold);
    EXPECT_TRUE(sys->mShadow);
    EXPECT_FALSE(sys->mItalic);
    const auto* ref = static_cast<const ResourceManager::FontRes*>(fonts.at("ref"));
    EXPECT_FALSE(ref->mSysFont);
    EXPECT_EQ(ref->mPath, "!ref:sys");
    const auto* img = static_cast<const ResourceManager::FontRes*>(fonts.at("img"));
    // Tags are kept as written, not split at parsing.
    EXPECT_EQ(img->mTags, "a, b");
}

TEST(ResourceManager, FirstFailureStaysUntilAGroupLoadClearsIt)
{
    ResourceManager manager(nullptr);
    // Fail returns false even when its text is not kept, so a caller can return its result
    // directly.
    EXPECT_FALSE(manager.Fail("first"));
    EXPECT_FALSE(manager.Fail("second"));
    EXPECT_EQ(manager.GetErrorText(), "first");
    // A failed fetch throws, but the recorded text stays that of the first failure.
    EXPECT_THROW(manager.GetFontOrThrow("none"), ResourceManagerException);
    EXPECT_EQ(manager.GetErrorText(), "first");
    // A group that no description names loads successfully as an empty one, and starting the load
    // clears the old error.
    EXPECT_TRUE(manager.LoadGroup("Empty"));
    EXPECT_FALSE(manager.HadError());
    EXPECT_TRUE(manager.IsGroupLoaded("Empty"));
    try {
        manager.GetImageOrThrow("missing");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        // With the error cleared, the same kind of failed fetch now both carries its text in the
        // exception and marks the manager as failed.
        EXPECT_EQ(e.mText, "Image resource not found: missing");
    }
    EXPECT_TRUE(manager.HadError());
}

TEST(ResourceValues, NumbersSaturateAndTagsSplitAtAnyLength)
{
    using namespace ResourceValues;
    // Leading spaces are skipped and reading stops at the first character that is not a digit;
    // with no digits at all the result is 0.
    EXPECT_EQ(ReadDecimal(u"  42x"), 42);
    EXPECT_EQ(ReadDecimal(u"-17"), -17);
    EXPECT_EQ(ReadDecimal(u"abc"), 0);
    EXPECT_EQ(ReadDecimal(u"99999999999999999999"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so the lowest value
    // can't be spelled as a plain int literal.
    EXPECT_EQ(ReadDecimal(u"-99999999999999999999"), -2147483647 - 1);
    uint32_t value = 7;
    // A failed read must leave the output as it was, so callers can set a default beforehand.
    EXPECT_FALSE(ReadHex(u"zz", &value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(ReadHex(u" 0XfF", &value));
    EXPECT_EQ(value, 0xFFu);
    // An empty text still gives one item, read as 0. In the next check the limit of 2 drops the
    // items beyond it.
    EXPECT_EQ(ReadIntList(u"", 10), std::vector<int>{0});
    EXPECT_EQ(ReadIntList(u"1,2,3,4", 2), (std::vector<int>{1, 2}));

    std::string longTags;
    // Separators alternate between a comma with a tab and a space with a line break. Each run of
    // them must count as one split, and the run after the last tag must not add an empty tag, or
    // the count would pass 600.
    for (int i = 0; i < 600; ++i)
        longTags += "tag" + std::to_string(i) + (i % 2 ? ",\t" : " \r\n");
    std::vector<std::string> tags = SplitTags(longTags);
    ASSERT_EQ(tags.size(), 600u);
    EXPECT_EQ(tags[599], "tag599");
}

// ---- Loading through an application ----------------------------------------------------------

class ResourceManagerLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random number keeps test runs that overlap from sharing a folder.
        mFolder =
            std::filesystem::temp_directory_path() / ("kesto-res-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
        // The application receives pointers to the fixture's own members, so these must outlive
        // it.
        Kesto::AppServices services;
        services.clock = &mClock;
        services.messageBox = &mBoxes;
        services.clipboard = &mClipboard;
        services.urlOpener = &mUrls;
        services.video = &mVideo;
        mApp = std::make_unique<KestoAppBase>(services);
    }
    void TearDown() override
    {
        // The application goes before the folder, so none of it is still alive while the files are
        // removed.
        mApp.reset();
        // The overload taking an error code does not throw on a file system error, so a leftover
        // folder can't fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string WritePicture(const std::string& name, int width, int height, uint32_t pixel)
    {
        ImageLib::Image picture;
        picture.Allocate(width, height);
        for (size_t i = 0; i < picture.PixelCount(); ++i)
            picture.GetBits()[i] = pixel;
        const std::string path = (mFolder / name).string();
        // ASSERT can't be used in a function that returns a value, so a failed write is recorded
        // and the path is returned anyway.
        EXPECT_TRUE(ImageLib::WritePng(path, picture));
        return path;
    }

    Platform::ManualClock mClock{1000};
    Platform::ScriptedMessageBox mBoxes;
    Platform::MemoryClipboard mClipboard;
    Platform::RecordingUrlOpener mUrls;
    Platform::FakeVideoSystem mVideo;
    // Declared after the services it points to: members are destroyed in reverse order, so it goes
    // before them even without TearDown.
    std::unique_ptr<KestoAppBase> mApp;
    std::filesystem::path mFolder;
};

TEST_F(ResourceManagerLoad, GroupStopsAtTheImageThatFails)
{
    WritePicture("one.png", 4, 2, 0xFF102030);
    // The third picture does exist, so its absence later proves that loading stopped at the
    // missing two.png and did not skip past it.
    WritePicture("three.png", 2, 2, 0xFF000000);
    ResourceManager manager(mApp.get());
    ASSERT_TRUE(ParseText(manager, Section("<SetDefaults path=\"" + mFolder.string() +
                                           "\"/>\n"
                                           "<Image path=\"one.png\" nopal cols=\"2\" anim=\"loop\"/>\n"
                                           "<Image path=\"two.png\"/>\n"
                                           "<Image path=\"three.png\"/>")))
        << manager.GetErrorText();

    EXPECT_FALSE(manager.LoadGroup("Init"));
    EXPECT_FALSE(manager.IsGroupLoaded("Init"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load image: " + (mFolder / "two.png").string());

    // What was loaded before the failure stays available, though the group does not count as
    // loaded.
    SharedImageHandle one = manager.GetImageOrThrow("one");
    ASSERT_NE(one.GetImage(), nullptr);
    EXPECT_EQ(one.GetImage()->GetWidth(), 4);
    EXPECT_EQ(one.GetImage()->mCelCols, 2);
    ASSERT_NE(one.GetImage()->mAnimation, nullptr);
    EXPECT_EQ(one.GetImage()->mAnimation->mType, CelAnimation::kLoop);
    EXPECT_THROW(manager.GetImageOrThrow("three"), ResourceManagerException);

    // Freeing the group empties its entries again.
    one.Release();
    manager.DeleteResourceGroup("Init");
    // Fetching does not load on demand: once the group is freed, an id that worked before throws.
    EXPECT_THROW(manager.GetImageOrThrow("one"), ResourceManagerException);
}

TEST_F(ResourceManagerLoad, AlphaImageAndAlphaGrid)
{
    WritePicture("colour.png", 4, 2, 0xFF336699);
    // The mask value sits in the lowest byte, with red and green zero. It replaces the picture's
    // alpha: 0xFF336699 with 0x80 becomes 0x80336699.
    WritePicture("alpha.png", 4, 2, 0xFF000080);
    WritePicture("cell.png", 2, 1, 0xFF000040);
    WritePicture("wrong.png", 3, 3, 0xFF000040);
    ResourceManager manager(mApp.get());
    // Group G has no SetDefaults and finds its files through the folder set in A, so the order of
    // the sections matters.
    ASSERT_TRUE(ParseText(
        manager, Manifest({{"A", "<SetDefaults path=\"" + mFolder.string() +
                                     "\"/>\n"
                                     "<Image nopal id=\"a\" path=\"colour.png\" alphaimage=\"alpha.png\"/>"},
                           {"G", "<Image id=\"g\" path=\"colour.png\" variant=\"g\" rows=\"2\" "
                                 "cols=\"2\" alphagrid=\"cell.png\" nopal=\"\"/>"}})))
        << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadGroup("A")) << manager.GetErrorText();
    EXPECT_EQ(manager.GetImageOrThrow("a").GetImage()->GetPixels()[0], 0x80336699u);
    ASSERT_TRUE(manager.LoadGroup("G")) << manager.GetErrorText();
    // The 4x2 picture in a 2x2 grid has cels of 2x1, the exact size of cell.png. Pixel 7 is the
    // last one, in the bottom right cel, so it shows that the mask is repeated for each cel and
    // not laid once at the top left.
    EXPECT_EQ(manager.GetImageOrThrow("g").GetImage()->GetPixels()[7], 0x40336699u);

    ResourceManager mismatch(mApp.get());
    ASSERT_TRUE(
        ParseText(mismatch, Section("<SetDefaults path=\"" + mFolder.string() +
                                    "\"/>\n"
                                    "<Image path=\"colour.png\" variant=\"m\" alphagrid=\"wrong.png\"/>")));
    // Without rows or cols the single cel is the whole 4x2 picture, which the 3x3 mask does not
    // fit.
    EXPECT_FALSE(mismatch.LoadGroup("Init"));
    EXPECT_EQ(mismatch.GetErrorText(), "GridAlphaImage size mismatch between " +
                                           (mFolder / "colour.png").string() + " and " +
                                           (mFolder / "wrong.png").string());
}

TEST_F(ResourceManagerLoad, ParseResourcesFileReadsTheFile)
{
    const std::string path = (mFolder / "resources.xml").string();
    {
        // UTF-16LE with its mark, as a description may be saved.
        const std::u16string text =
            u"\uFEFF" + std::u16string(u"<M>\r\n<R id=\"Boot\">\r\n<Image path=\"a.png\"/>\r\n"
                                       u"</R>\r\n<R id=\"Late\"><Image path=\"b.png\"/>\r\n</R></M>");
        // Binary mode matters: text mode on Windows would put an extra byte before each 0x0A and
        // break the two-byte units.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        for (char16_t c : text) {
            // The low byte comes first, which also turns U+FEFF into the FF FE mark.
            const unsigned char pair[2] = {static_cast<unsigned char>(c & 0xFF),
                                           static_cast<unsigned char>(c >> 8)};
            std::fwrite(pair, 1, 2, file);
        }
        std::fclose(file);
    }
    ResourceManager manager(mApp.get());
    // The root and sections are named M and R here, so sections are recognised by their place and
    // id, not by the element's name.
    ASSERT_TRUE(manager.ParseResourcesFile(path)) << manager.GetErrorText();
    EXPECT_EQ(manager.GetGroupList("Boot")->size(), 1u);
    EXPECT_EQ(manager.GetGroupList("Late")->size(), 1u);

    ResourceManager missing(mApp.get());
    EXPECT_FALSE(missing.ParseResourcesFile((mFolder / "none.xml").string()));
    EXPECT_TRUE(missing.HadError());
}

TEST_F(ResourceManagerLoad, FontsLoadByKind)
{
    ResourceManager manager(mApp.get());
    // Each failing font has a group of its own, so one failure can't hide the other. In Good, the
    // font referred to comes before the reference to it.
    ASSERT_TRUE(
        ParseText(manager, Manifest({{"Good", "<Font shadow id=\"sys\" path=\"!sys:Arial\" size=\"12\"/>\n"
                                              "<Font id=\"copy\" path=\"!ref:sys\"/>"},
                                     {"Ref", "<Font id=\"lost\" path=\"!ref:nothing\"/>"},
                                     {"Img", "<Font id=\"img\" path=\"no/such/font.txt\"/>"}})))
        << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadGroup("Good")) << manager.GetErrorText();
    auto* sys = dynamic_cast<SysFont*>(manager.GetFontOrThrow("sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mDrawShadow);
    EXPECT_NE(dynamic_cast<SysFont*>(manager.GetFontOrThrow("copy")), nullptr);
    // A reference yields a font object of its own, not a second pointer to the one it names.
    EXPECT_NE(manager.GetFontOrThrow("copy"), manager.GetFontOrThrow("sys"));

    EXPECT_FALSE(manager.LoadGroup("Ref"));
    EXPECT_EQ(manager.GetErrorText(), "Ref font not found: nothing");
    // Loading clears the text left by the Ref group, so the check below sees this group's own
    // failure.
    EXPECT_FALSE(manager.LoadGroup("Img"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load font: no/such/font.txt");
    // FindFont answers null for a font that is not loaded, where GetFontOrThrow would throw.
    EXPECT_EQ(manager.FindFont("img"), nullptr);
}

} // namespace
