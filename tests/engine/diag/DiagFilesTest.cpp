// The developer tools that write files: numbered screenshots, the image-list dump and the
// memory-leak report.
#include "engine/diag/ImageDump.h"
#include "engine/diag/LeakReport.h"
#include "engine/diag/Screenshot.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Kesto {
namespace {

namespace fs = std::filesystem;

// Gives a test a folder of its own. The random number keeps overlapping runs apart, and the
// content is deleted with the object, so files must be checked while it is in scope.
class TempFolder
{
public:
    TempFolder()
    {
        std::random_device random;
        mPath = fs::temp_directory_path() / ("kesto-diag-" + std::to_string(random()));
        fs::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // The overload with an error code does not throw when the removal fails; an exception
        // leaving a destructor would end the program.
        fs::remove_all(mPath, ignored);
    }
    // With a trailing '/', as the application-data folder comes.
    std::string Prefix() const { return mPath.string() + "/"; }
    fs::path Path() const { return mPath; }

private:
    fs::path mPath;
};

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps line ends as written, which the comparisons of whole files need. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Records every picture written and leaves an empty file in its place.
struct RecordedImage
{
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The function returned by Writer points back at this object, so the object must outlive it and
// stay in place.
struct RecordingWriter
{
    std::vector<RecordedImage> written;

    DiagImageWriter Writer()
    {
        return [this](const std::string& path, int width, int height, const uint32_t* argb) {
            written.push_back({fs::path(path).filename().string(), width, height,
                               std::vector<uint32_t>(argb, argb + size_t(width) * size_t(height))});
            std::ofstream(path).put('x');
            return true;
        };
    }
};

// ---- Screenshots ------------------------------------------------------------------------

TEST(Screenshot, NumberIsOneAboveTheHighest)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> present;
        int next;
    };
    // The numbers are compared, not the names: image9.png sorts last as text, but 12 is the
    // highest, so 13 follows and the gaps stay open. To count, a name needs digits after "image"
    // and the png extension, in small letters or capitals.
    const Case cases[] = {
        {"empty folder", {}, 1},
        {"7 and 12 present", {"image7.png", "image12.png", "image9.png"}, 13},
        {"a negative number changes nothing", {"image-3.png"}, 1},
        {"names that are not image numbers", {"imagefoo.png", "shot5.png", "image30.jpg", "xx.png"}, 1},
        {"the extension in capitals", {"image2.PNG"}, 3},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        fs::create_directories(temp.Path() / "_screenshots");
        for (const char* name : c.present)
            std::ofstream(temp.Path() / "_screenshots" / name).put('x');
        RecordingWriter png;
        const uint32_t frame[2] = {0x00123456, 0x7F00FF00};
        const std::string path = WriteScreenshot(temp.Prefix(), 2, 1, frame, png.Writer());
        EXPECT_EQ(path, (temp.Path() / "_screenshots" / ("image" + std::to_string(c.next) + ".png")).string())
            << c.name;
        ASSERT_EQ(png.written.size(), 1u) << c.name;
        EXPECT_EQ(png.written[0].pixels, (std::vector<uint32_t>{0xFF123456, 0xFF00FF00}))
            << "opaque, " << c.name;
    }
}

TEST(Screenshot, CreatesTheFolderAndWarnsWhenItCannot)
{
    TempFolder temp;
    RecordingWriter png;
    const uint32_t frame[1] = {0};
    EXPECT_EQ(WriteScreenshot(temp.Prefix() + "deep/er/", 1, 1, frame, png.Writer()),
              (temp.Path() / "deep/er/_screenshots/image1.png").string());

    // A regular file stands where a folder is needed, so _screenshots cannot be made below it. The
    // result is an empty path and the writer is not called: the count of pictures stays at the one
    // from the first shot.
    std::ofstream(temp.Path() / "plain").put('x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteScreenshot(temp.Prefix() + "plain/", 1, 1, frame, png.Writer()), "");
    const std::string warning = testing::internal::GetCapturedStderr();
    // rfind from position 0 can match only at the very start, so this tests the prefix. The count
    // of line ends then holds the warning to a single line.
    EXPECT_EQ(warning.rfind("WARNING: ", 0), 0u) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    EXPECT_EQ(png.written.size(), 1u);

}

TEST(Screenshot, AWriteThatFailsLeavesNoFile)
{
    // The writer fails as on a full disk: the file was created and nothing fitted in it.
    TempFolder temp;
    const uint32_t frame[1] = {0};
    const DiagImageWriter failing = [](const std::string& path, int, int, const uint32_t*) {
        // The braces make a temporary that creates the file and closes it at once; with
        // parentheses this would declare a variable named path.
        std::ofstream{path};
        return false;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteScreenshot(temp.Prefix(), 1, 1, frame, failing), "");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning.rfind("WARNING: cannot write the screenshot ", 0), 0u) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    // The file left by the failed writer must be gone, or the numbering would find image1.png and
    // go on with 2.
    EXPECT_EQ(FileNames(temp.Path() / "_screenshots"), std::vector<std::string>{});

    // The next shot is numbered as if the failed one had never been tried.
    RecordingWriter png;
    EXPECT_EQ(WriteScreenshot(temp.Prefix(), 1, 1, frame, png.Writer()),
              (temp.Path() / "_screenshots" / "image1.png").string());
    EXPECT_EQ(FileNames(temp.Path() / "_screenshots"), std::vector<std::string>{"image1.png"});
}

// ---- Image-list dump --------------------------------------------------------------------

DumpImageInfo Image(int width, int height, const char* name)
{
    DumpImageInfo image;
    image.width = width;
    image.height = height;
    image.hasBits = width > 0 && height > 0;
    image.name = name;
    return image;
}

TEST(ImageDump, FiguresFollowTheStorageKinds)
{
    // 128 x 64 is 8192 pixels. Four bytes each give 32768 for the bits, one byte each plus 1024
    // for the palette gives 9216, and together they make 41984.
    DumpImageInfo palettised = Image(128, 64, "");
    palettised.hasPalette = true;
    EXPECT_EQ(ComputeImageFigures(palettised).bits, 32768);
    EXPECT_EQ(ComputeImageFigures(palettised).palettized, 9216);
    EXPECT_EQ(ComputeImageFigures(palettised).Total(), 41984);

    // The kinds add up independently. For 100 pixels the bits, the surface and the native data
    // take 400 bytes each and the two run-length kinds 100 each, while the texture counts with
    // textureBytes as given.
    DumpImageInfo everything = Image(10, 10, "");
    everything.hasSurface = true;
    everything.hasTexture = true;
    everything.textureBytes = 777;
    everything.hasNativeData = true;
    everything.hasRunLengthAlpha = true;
    everything.hasRunLengthAdditive = true;
    const ImageMemoryFigures f = ComputeImageFigures(everything);
    EXPECT_EQ(f.surface, 400);
    EXPECT_EQ(f.texture, 777);
    EXPECT_EQ(f.nativeAlpha, 400);
    EXPECT_EQ(f.runLengthAlpha, 100);
    EXPECT_EQ(f.runLengthAdditive, 100);
    EXPECT_EQ(f.Total(), 400 + 400 + 777 + 400 + 100 + 100);
    everything.hasPalette = true;
    EXPECT_EQ(ComputeImageFigures(everything).nativeAlpha, 1024) << "native data of a palettised image";

    EXPECT_STREQ(TextureFormatName(1), "A8R8G8B8");
    EXPECT_STREQ(TextureFormatName(2), "A4R4G4B4");
    EXPECT_STREQ(TextureFormatName(4), "R5G6B5");
    EXPECT_STREQ(TextureFormatName(8), "Palette8");
    EXPECT_STREQ(TextureFormatName(3), "");
}

TEST(ImageDump, ThumbnailSamplesTheSource)
{
    // The thumbnail is 64 x 64 even for a single source pixel. Every sample falls on that pixel,
    // since the last one, (63.5 * 1) / 64, is still cut to 0.
    const uint32_t one = 0xFFAB0102;
    const std::vector<uint32_t> thumb = MakeThumbnail(&one, 1, 1);
    ASSERT_EQ(thumb.size(), 64u * 64u);
    EXPECT_TRUE(std::all_of(thumb.begin(), thumb.end(), [](uint32_t p) { return p == 0xFFAB0102; }));

    // 128 x 2: column x takes source column 2x (+0 or +1 by the half-pixel rule), row y takes row y/32.
    std::vector<uint32_t> wide(256);
    // Each pixel holds its own index, so a sampled value names its place in the source: 131 is 1 *
    // 128 + 3, row 1 and column 3. Row 32 is the first to reach source row 1, as (32.5 * 2) / 64
    // is just above 1.
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = uint32_t(i);
    const std::vector<uint32_t> sampled = MakeThumbnail(wide.data(), 128, 2);
    EXPECT_EQ(sampled[0], 1u);       // (0.5 * 128) / 64 = 1
    EXPECT_EQ(sampled[63], 127u);    // (63.5 * 128) / 64 = 127
    EXPECT_EQ(sampled[31 * 64], 1u); // row (31.5 * 2) / 64 = 0
    EXPECT_EQ(sampled[32 * 64 + 1], 128u + 3u);
}

// The tests run in UTC because the expected pages and reports contain a formatted time. 315626635
// is the start of 1980 plus 93835 seconds: one day, 2 hours, 3 minutes and 55 seconds.
class ImageDumpFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied into a string, since the pointer from getenv may not stay valid once
        // setenv changes the variable.
        mOldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        setenv("TZ", mOldTz.c_str(), 1);
        tzset();
    }

    bool Dump(const std::vector<DumpImageInfo>& images)
    {
        // Only the recordings are cleared. The files of an earlier dump stay on disk, so a second
        // call shows whether WriteImageDump removes them.
        png.written.clear();
        jpeg.written.clear();
        return WriteImageDump(temp.Prefix(), images, reader, {png.Writer(), jpeg.Writer()}, 315626635);
    }

    TempFolder temp;
    RecordingWriter png;
    RecordingWriter jpeg;
    std::string mOldTz;
    // Image i's pixels are all i + 1; index 5 cannot be read.
    DumpPixelReader reader = [this](size_t index, std::vector<uint32_t>& pixels) {
        // The index counts in the order of the set passed in, not in the page's sorted order.
        // sizes is looked up during the call, so a test must fill it for the readable images
        // before it dumps.
        if (index == 5)
            return false;
        pixels.assign(size_t(sizes[index].first) * size_t(sizes[index].second), uint32_t(index + 1));
        return true;
    };
    std::vector<std::pair<int, int>> sizes;
};

TEST_F(ImageDumpFiles, OneImagePage)
{
    sizes = {{1, 1}};
    ASSERT_TRUE(Dump({Image(1, 1, "pics\\dot.png")}));
    // The whole page is compared, so a change to any tag, column or line end shows here. A storage
    // kind the image lacks leaves a blank cell in its row but a 0 in the totals, where four
    // columns without a sum stay blank as well.
    EXPECT_EQ(ReadFile(temp.Path() / "_dump" / "imagelist.html"),
              "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Wed Jan 02 02:03:55 1980\n"
              "</B></FONT><BR>\n"
              "Total Image Allocation: 4 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>\n"
              "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
              "<TD ALIGN=RIGHT>1 x 1<BR>4 bytes</TD>\n"
              "<TD>mBits<BR>4</TD>\n"
              "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
              "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
              "<TD>pics\\dot.png</TD>\n"
              "</TR>\n"
              "<TR>\n<TD>Totals</TD>\n"
              "<TD>4</TD>\n<TD>4</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
              "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
              "<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
              "<TD>&nbsp;</TD>\n</TR>\n"
              "</TABLE></CENTER></BODY></HTML>\n");
    ASSERT_EQ(jpeg.written.size(), 1u);
    EXPECT_EQ(jpeg.written[0].name, "thumb0000.jpg");
    EXPECT_EQ(jpeg.written[0].width, 64);
    EXPECT_EQ(jpeg.written[0].pixels, std::vector<uint32_t>(64 * 64, 1u));
    ASSERT_EQ(png.written.size(), 1u);
    EXPECT_EQ(png.written[0].name, "img0000.png");
}

TEST_F(ImageDumpFiles, MixedSetIsSortedAndEmptyImagesKeepTheirRow)
{
    DumpImageInfo palettised = Image(128, 64, "pal");
    palettised.hasPalette = true;
    DumpImageInfo surface = Image(10, 10, "<surface & co>");
    surface.hasBits = false;
    surface.hasSurface = true;
    surface.hasTexture = true;
    surface.textureFormat = 4;
    surface.textureBytes = 2048;
    // One entry per image, in the order of the set. The unreadable image at index 5 still gets a
    // row and 3 * 3 * 4 = 36 bytes, because its figures do not depend on its pixels.
    sizes = {{1, 1}, {128, 64}, {0, 0}, {10, 10}, {1, 1}, {3, 3}};
    const std::vector<DumpImageInfo> images = {Image(1, 1, "first"),  palettised,
                                               Image(0, 0, "empty"),  surface,
                                               Image(1, 1, "second"), Image(3, 3, "unreadable")};
    ASSERT_TRUE(Dump(images));
    const std::string page = ReadFile(temp.Path() / "_dump" / "imagelist.html");

    // The sum is 41984 for pal, 400 + 2048 for the surface, 36 for unreadable, 4 each for first
    // and second, and 0 for empty.
    EXPECT_NE(page.find("Total Image Allocation: 44,476 bytes<BR>"), std::string::npos);
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>128 x 64<BR>41,984 bytes</TD>\n<TD>mBits<BR>32,768</TD>\n"
                        "<TD>Palletized<BR>9,216</TD>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>10 x 10<BR>2,448 bytes</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                        "<TD>DDSurface<BR>400</TD>\n<TD>Texture<BR>R5G6B5<BR>2,048</TD>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<TD>&lt;surface &amp; co&gt;</TD>"), std::string::npos);
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>"), std::string::npos);

    // Largest first; equal totals keep the set's order.
    const size_t order[] = {page.find(">pal<"),   page.find("&lt;surface"), page.find(">unreadable<"),
                            page.find(">first<"), page.find(">second<"),    page.find(">empty<")};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        ASSERT_NE(order[i], std::string::npos) << i;
        EXPECT_LT(order[i], order[i + 1]) << i;
    }
    EXPECT_NE(page.find("<TD>Totals</TD>\n<TD>44,476</TD>\n<TD>32,812</TD>\n<TD>9,216</TD>\n<TD>400</TD>\n"
                        "<TD>2,048</TD>\n"),
              std::string::npos);

    // Rows 0 (pal), 1 (surface), 3 (first) and 4 (second) have files; 2 (unreadable) and 5 (0 x 0) none.
    EXPECT_EQ(FileNames(temp.Path() / "_dump"),
              (std::vector<std::string>{"imagelist.html", "img0000.png", "img0001.png", "img0003.png",
                                        "img0004.png", "thumb0000.jpg", "thumb0001.jpg", "thumb0003.jpg",
                                        "thumb0004.jpg"}));
    ASSERT_EQ(png.written.size(), 4u);
    EXPECT_EQ(png.written[0].width, 128);
    EXPECT_EQ(png.written[0].pixels.size(), 128u * 64u);
    // Files are numbered by row, but pixels are asked for by place in the set: pal is row 0 and
    // index 1, so its pixels are 1 + 1 = 2.
    EXPECT_EQ(png.written[0].pixels[0], 2u) << "image 1 of the set";

    // A second dump leaves only its own files.
    sizes = {{2, 2}};
    ASSERT_TRUE(Dump({Image(2, 2, "only")}));
    EXPECT_EQ(FileNames(temp.Path() / "_dump"),
              (std::vector<std::string>{"imagelist.html", "img0000.png", "thumb0000.jpg"}));
}

TEST_F(ImageDumpFiles, FolderThatCannotBeMadeWarnsOnce)
{
    std::ofstream(temp.Path() / "file").put('x');
    testing::internal::CaptureStderr();
    // sizes is empty in this test, which therefore relies on the dump giving up before it asks the
    // reader for pixels.
    EXPECT_FALSE(WriteImageDump(temp.Prefix() + "file/", {Image(1, 1, "x")}, reader,
                                {png.Writer(), jpeg.Writer()}, 0));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning.rfind("WARNING: ", 0), 0u) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    EXPECT_TRUE(png.written.empty());
}

// ---- Memory-leak report -----------------------------------------------------------------

class LeakReportTest : public ImageDumpFiles
{
protected:
    void SetUp() override
    {
        ImageDumpFiles::SetUp();
        Platform::SetDebugOutputSink([this](const std::string& text) { debugText += text; });
        tracker.SetReportPath((temp.Path() / "mem_leaks.txt").string());
    }
    void TearDown() override
    {
        // The sink refers to this fixture, so it has to be taken out before the fixture is
        // destroyed.
        Platform::SetDebugOutputSink(nullptr);
        ImageDumpFiles::TearDown();
    }

    LeakTracker tracker;
    std::string debugText;
    // Supplies addresses in a known order, not memory of the stated sizes: the 1020 bytes noted at
    // blocks + 40 would reach far past the array.
    char blocks[64] = {};
};

TEST_F(LeakReportTest, BlocksInAddressOrderWithSingularAndPlural)
{
    // Offsets 30, 10, 20 and 40 go in and are listed as 10, 20, 30 and 40; the block at 50 is
    // removed again and leaves no line. The wording is "byte" for 0 and 1 and "bytes" for the
    // larger sizes.
    tracker.AddBlock(blocks + 30, 2, "widgets\\Widget.cpp", 120);
    tracker.AddBlock(blocks + 10, 1, "core\\Buffer.cpp", 7);
    tracker.AddBlock(blocks + 20, 0, "zero.cpp", 1);
    tracker.AddBlock(blocks + 40, 1020, "big.cpp", 99);
    tracker.AddBlock(blocks + 50, 5, "freed.cpp", 5);
    tracker.RemoveBlock(blocks + 50);
    ASSERT_TRUE(tracker.Report(315626635));
    const std::string expected = "Memory Leak Report for Wed Jan 02 02:03:55 1980\n\n"
                                 "core\\Buffer.cpp(7) : Leak 1 byte\n"
                                 "zero.cpp(1) : Leak 0 byte\n"
                                 "widgets\\Widget.cpp(120) : Leak 2 bytes\n"
                                 "big.cpp(99) : Leak 1020 bytes\n"
                                 "-----------------------------------------------------------\n"
                                 "Total Unfreed: 1023 bytes (0KB)\n\n";
    EXPECT_EQ(ReadFile(temp.Path() / "mem_leaks.txt"), expected);
    EXPECT_EQ(debugText, "\n" + expected);

    // One more byte lifts the total from 1023 to 1024. The KB figure is cut, not rounded: 1023 /
    // 1024 gives 0 and 1024 / 1024 gives 1.
    tracker.AddBlock(blocks + 60, 1, "one.cpp", 1);
    ASSERT_TRUE(tracker.Report(315626635));
    EXPECT_NE(ReadFile(temp.Path() / "mem_leaks.txt").find("Total Unfreed: 1024 bytes (1KB)\n\n"),
              std::string::npos);
}

TEST_F(LeakReportTest, EmptyReportAndTeardown)
{
    ASSERT_TRUE(tracker.Report(315626635));
    EXPECT_EQ(ReadFile(temp.Path() / "mem_leaks.txt"),
              "Memory Leak Report for Wed Jan 02 02:03:55 1980\n\n"
              "-----------------------------------------------------------\n"
              "Total Unfreed: 0 bytes (0KB)\n\n");
    // With the first report's file deleted, a file found below could only come from Shutdown or
    // the later Report.
    fs::remove(temp.Path() / "mem_leaks.txt");

    // Tracking off at exit: the teardown writes nothing, and nothing is tracked afterwards.
    tracker.AddBlock(blocks, 8, "a.cpp", 1);
    tracker.Shutdown();
    EXPECT_FALSE(fs::exists(temp.Path() / "mem_leaks.txt"));
    EXPECT_FALSE(tracker.IsAlive());
    // After Shutdown even a direct call is refused: it returns false and creates no file.
    EXPECT_FALSE(tracker.Report(315626635));
    EXPECT_FALSE(fs::exists(temp.Path() / "mem_leaks.txt"));
}

TEST_F(LeakReportTest, SwitchedOnTheTeardownReports)
{
    tracker.SetReportAtExit(true);
    tracker.AddBlock(blocks, 8, "a.cpp", 3);
    tracker.Shutdown();
    EXPECT_NE(ReadFile(temp.Path() / "mem_leaks.txt").find("a.cpp(3) : Leak 8 bytes\n"), std::string::npos);
    EXPECT_FALSE(LeakTracker::Instance().IsReportAtExit()) << "the process's tracker stays off";
}

TEST_F(LeakReportTest, UnwritableFileWritesNothingAnywhere)
{
    // The folder does not exist and Report does not create it. Without the file the debug output
    // stays empty too, so a failed report leaves no half of itself behind.
    tracker.SetReportPath((temp.Path() / "missing" / "mem_leaks.txt").string());
    tracker.AddBlock(blocks, 8, "a.cpp", 3);
    EXPECT_FALSE(tracker.Report(315626635));
    EXPECT_EQ(debugText, "");
}

} // namespace
} // namespace Kesto
