/*
 * Tests the data-building tool at two levels. Some tests call its parts directly: text expansion,
 * recipe parsing, PNG coding and frame packing. The others write sources into a Scratch folder,
 * start the built tool through the shell, and then read its exit code, its error text and the
 * files it left. A test must write its sources before calling Run, and reads outputs only after
 * it. The level tests share the small set of source texts held in constants near the middle and
 * vary them by appending a row or swapping a piece.
 */
#include "engine/fonts/ImageFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/engine/fonts/FontTestHost.h"
#include "tools/mkdata/Expand.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/FramePacker.h"
#include "tools/mkdata/PngWriter.h"
#include "tools/mkdata/RecipeFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>

namespace Mkdata {
namespace {

namespace fs = std::filesystem;

// A private source and output tree for one test, deleted when the object goes out of scope. Write
// puts files under src, while Read and Exists look under out, so a test cannot mistake a source it
// wrote for something the tool made.
class Scratch
{
public:
    // The folder name joins the process id and the running test's name, so test processes running
    // side by side do not collide. Two objects alive at once in one test would share a folder, and
    // the second would wipe the first; tests that need a fresh tree per case therefore construct
    // it inside the loop body. It must be made within a running test, because current_test_info()
    // is null elsewhere.
    Scratch()
    {
        mRoot = fs::temp_directory_path() / ("mkdata_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, since stale outputs could
        // make a check pass or fail wrongly.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "src" / "documents" / "data");
    }
    ~Scratch() { fs::remove_all(mRoot); }

    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path path = mRoot / "src" / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // following Run. An existing file is replaced, which is how tests change a source between
        // runs.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing output reads as an empty string rather than failing here, so callers either look
    // for expected text in it or check its size.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(mRoot / "out" / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return fs::exists(mRoot / "out" / relative); }

    // Runs the built tool; its exit code and what it printed on the error stream.
    std::pair<int, std::string> Run(const std::string& families = "")
    {
        // The error stream goes to a file beside src and out, so it is never taken for a source or
        // an output. Each run overwrites it, so the text returned belongs to that run alone.
        const std::string errors = (mRoot / "errors.txt").string();
        const std::string command = std::string(KESTO_MKDATA) + " " + (mRoot / "src").string() + " " +
                                    (mRoot / "out").string() + " " + families + " 2>" + errors;
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A tool that was killed instead of exiting yields -1. That differs from 0 and also from
        // the 1 that a refused source gives, so a crash cannot pass a test that expects exactly 1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }

    fs::path Root() const { return mRoot; }

private:
    fs::path mRoot;
};

TEST(MkdataExpand, ExpandsNamesExpressionsAndWidths)
{
    // Values are held as text and turned into numbers only when an expression needs them, so
    // "coin" can be inserted as it is but not added to.
    const Values values = {{"i", "7"}, {"name", "coin"}, {"half", "0.5"}};
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    // The part after the colon is a minimum width padded with zeros: 7 with :03 gives 007, and 7-7
    // with :02 gives 00. Division keeps fractions, so 7 / 2 is 3.5, while whole results print
    // without a decimal point. The leading minus binds to i alone: -7 + 1 is -6.
    const Case cases[] = {
        {"plain", "plain"},
        {"cfg/l${i:03}.xml", "cfg/l007.xml"},
        {"${name}${i-7:02}", "coin00"},
        {"${(i + 3) * 2}", "20"},
        {"${i / 2}", "3.5"},
        {"${half * 3}", "1.5"},
        {"${i % 4}", "3"},
        {"${-i + 1}", "-6"},
        {"a${i}b${i}", "a7b7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandText(c.text, values), c.expanded) << c.text;

    // In order: an unknown name, a missing operand, an open bracket, division by zero, arithmetic
    // on text, a missing closing brace and a width that is no number. Each must throw
    // invalid_argument rather than come out as partly expanded text.
    for (const char* bad : {"${nope}", "${i +}", "${(i}", "${i / 0}", "${name + 1}", "${i", "${i:x}"})
        EXPECT_THROW(ExpandText(bad, values), std::invalid_argument) << bad;
}

TEST(MkdataRecipe, RepeatsSetsQuotesAndComments)
{
    // The loops unroll with the inner one running fastest, giving (i, j) = (1,0), (1,1), (2,0),
    // (2,1). With size 4 the last line therefore reads 2 and 1 * 4 = 4.
    const std::string text = "# a comment\n"
                             "set size 4\n"
                             "repeat i 1 2\n"
                             "  repeat j 0 1\n"
                             "    cell ${i} ${j * size} \"two words\" #ff0000 key=\"a b\"  # trailing\n"
                             "  end\n"
                             "end\n";
    const std::vector<RecipeLine> lines = ParseRecipeText(text, "x.txt");
    ASSERT_EQ(lines.size(), 4u);
    // Quotes hold words together and are then dropped, even inside key="a b". A # directly
    // followed by text stays a word, which lets colours be written bare, while the "# trailing"
    // part is cut off.
    EXPECT_EQ(lines[0].words,
              (std::vector<std::string>{"cell", "1", "0", "two words", "#ff0000", "key=a b"}));
    EXPECT_EQ(lines[3].words[1], "2");
    EXPECT_EQ(lines[3].words[2], "4");
    // All four lines come from one source line, the fifth, and keep that number so that later
    // errors can name the place in the file.
    EXPECT_EQ(lines[3].line, 5);
    EXPECT_EQ(lines[3].file, "x.txt");
}

TEST(MkdataRecipe, TemplatesExpandWithTheirValuesAndKeepTheirLines)
{
    // Checks that a template body sees its own values next to names set outside, as in x + base =
    // 1 + 10 = 11, and that one template may use another. "use two b" passes b1 and b2 on to box,
    // giving 0 + 10 = 10 and 5 + 10 = 15.
    const std::string text = "set base 10\n"
                             "template box n x\n"
                             "rect ${n} ${x + base}\n"
                             "endtemplate\n"
                             "use box a 1\n"
                             "template two n\n"
                             "use box ${n}1 0\n"
                             "use box ${n}2 5\n"
                             "endtemplate\n"
                             "use two b\n";
    const std::vector<RecipeLine> lines = ParseRecipeText(text, "t.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"rect", "a", "11"}));
    EXPECT_EQ(lines[1].words, (std::vector<std::string>{"rect", "b1", "10"}));
    EXPECT_EQ(lines[2].words, (std::vector<std::string>{"rect", "b2", "15"}));
    // Errors and lines point into the template's body.
    EXPECT_EQ(lines[2].line, 3);
}

// A bad source stops the tool with "ERROR: file:line: reason" and a non-zero exit.
TEST(MkdataRecipe, RefusesBadSourcesNamingFileAndLine)
{
    struct Case
    {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"repeat i 1 3\nx\n", 1, "repeat without end"},
        {"x\nend\n", 2, "end without repeat"},
        {"a \"open\n", 1, "unterminated"},
        {"\n\nset a ${b}\n", 3, "unknown value 'b'"},
        {"set a\n", 1, "set takes"},
        {"template t a\nx ${a}\n", 1, "template without endtemplate"},
        {"endtemplate\n", 1, "endtemplate without template"},
        {"use nothing 1\n", 1, "unknown template 'nothing'"},
        {"template t a b\nx\nendtemplate\nuse t 1\n", 4, "takes 2 values"},
        {"template t a\nx ${b}\nendtemplate\n\nuse t 1\n", 2, "unknown value 'b'"},
    };
    for (const Case& c : cases) {
        // ParseRecipeText is meant to throw, so reaching the next statement is itself the failure.
        // An exception of another type is not caught here and fails the test as well.
        try {
            ParseRecipeText(c.text, "bad.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SourceError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(Mkdata, ReportsABadSourceAndKeepsEarlierOutputs)
{
    Scratch scratch;
    scratch.Write("documents/data/cfg/a.xml",
                  "<root><repeat var=\"i\" from=\"1\" to=\"3\"><x n=\"${i*10}\"/></repeat></root>");
    scratch.Write("sounds/sounds.txt", "sound data/sounds/a.wav\ntone freq=440 dur=0.1\n");
    // A run without family names builds both the documents and the sounds checked below, which
    // gives the failing runs something good to spoil.
    ASSERT_EQ(scratch.Run().first, 0);
    EXPECT_NE(scratch.Read("data/cfg/a.xml").find("<x n=\"30\" />"), std::string::npos);
    const std::string goodSound = scratch.Read("data/sounds/a.wav");
    // A plain WAV header takes 44 bytes, so a larger file holds at least some sample data.
    ASSERT_GT(goodSound.size(), 44u);

    struct Case
    {
        const char* file;
        const char* text;
        const char* family;
        const char* message;
    };
    // Each message is only the start of the expected error, which leaves the wording after it
    // free. The line number is the point of many rows: blank lines or good lines come first, so a
    // count that skipped them would be off. In the first music row, 500 beats at 100 a minute
    // would last 300 seconds, over the limit of 240.
    const Case cases[] = {
        {"sounds/sounds.txt", "sound data/sounds/a.wav\ntone freq=440 dur=0.1\ntone wave=hum dur=1\n",
         "sounds", "ERROR: src/sounds/sounds.txt:3: unknown wave 'hum'"},
        {"sounds/sounds.txt", "sound data/sounds/a.wav\n\ntone freq=x dur=0.1\n", "sounds",
         "ERROR: src/sounds/sounds.txt:3: freq is not a number: 'x'"},
        {"documents/data/cfg/a.xml", "<root>\n<a>\n</root>\n", "documents",
         "ERROR: src/documents/data/cfg/a.xml:3: "},
        {"documents/data/cfg/a.xml", "<root>\n\n<x v=\"${nope}\"/></root>", "documents",
         "ERROR: src/documents/data/cfg/a.xml:3: unknown value 'nope'"},
        {"pictures/p.txt", "picture data/p.png 4 4\nrect 0 0 4 4 #12345\n", "pictures",
         "ERROR: src/pictures/p.txt:2: not a colour"},
        {"pictures/p.txt", "rect 0 0 4 4 #123456\n", "pictures",
         "ERROR: src/pictures/p.txt:1: 'rect' before"},
        {"music/m.txt", "music data/m.ogg tempo=100 beats=500\nvoice notes=\"C4:1\"\n", "music",
         "ERROR: src/music/m.txt:1: a loop lasts at most 240 seconds"},
        {"music/m.txt", "music data/m.ogg tempo=100 beats=4\nvoice notes=\"H4:1\"\n", "music",
         "ERROR: src/music/m.txt:2: not a note name: 'H4'"},
        {"fonts/fonts.txt", "font a face=\"DejaVu Sans\"\n", "fonts",
         "ERROR: src/fonts/fonts.txt:1: a font needs"},
        {"fonts/fonts.txt", "font a face=\"DejaVu Sans\" size=16 also=00A1-zz\n", "fonts",
         "ERROR: src/fonts/fonts.txt:1: also= wants runs of hexadecimal characters"},
        {"fonts/fonts.txt", "font a face=\"DejaVu Sans\" size=16 also=017F-00A1\n", "fonts",
         "ERROR: src/fonts/fonts.txt:1: also= has a run that ends before it starts"},
    };
    for (const Case& c : cases) {
        scratch.Write(c.file, c.text);
        const auto [code, errors] = scratch.Run(c.family);
        EXPECT_NE(code, 0) << c.text;
        // rfind with position 0 matches only at the very start, so nothing else may be printed on
        // the error stream before the message.
        EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        // Takes the bad source away so that it cannot disturb the next case. The sounds source
        // goes too, but no later case runs that family, so a.wav is not dropped as stale before it
        // is compared below.
        fs::remove(scratch.Root() / "src" / c.file);
    }
    // The failed runs left the earlier outputs whole and no temporary files.
    EXPECT_EQ(scratch.Read("data/sounds/a.wav"), goodSound);
    // The expected extension equals the actual one except for ".tmp", which is compared with
    // ".none" and so fails, naming the path.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Root() / "out"))
        EXPECT_EQ(entry.path().extension(),
                  entry.path().extension() == ".tmp" ? ".none" : entry.path().extension())
            << entry.path();
}

// Outputs are rewritten only when their bytes change; a source that goes away takes its output
// with it.
TEST(Mkdata, RewritesOnlyChangedOutputsAndDropsStaleOnes)
{
    Scratch scratch;
    scratch.Write("sounds/sounds.txt",
                  "sound data/sounds/a.wav\ntone dur=0.1\nsound data/sounds/b.wav\nnoise dur=0.1\n");
    ASSERT_EQ(scratch.Run("sounds").first, 0);
    const fs::path a = scratch.Root() / "out" / "data" / "sounds" / "a.wav";
    // Sets the file's time back ten hours, so that a rewrite during the second run would show as a
    // newer time even on a file system with coarse time stamps.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(10);
    fs::last_write_time(a, old);
    scratch.Write("sounds/sounds.txt", "sound data/sounds/a.wav\ntone dur=0.1\n");
    ASSERT_EQ(scratch.Run("sounds").first, 0);
    EXPECT_EQ(fs::last_write_time(a), old);
    EXPECT_FALSE(scratch.Exists("data/sounds/b.wav"));
}

// The characters a font holds for names alone (also=) are drawn, each with its advance, and move
// no line of the texts: the font measures and places the texts' characters as the same font
// without them does, although its cells grow for the accents it puts over capitals (Ŕ, Ů).
TEST(MkdataFonts, CharactersAddedForNamesLeaveTheTextsLinesAlone)
{
    Scratch scratch;
    // The plain font has no also= list, so the characters of this text are what it must hold. The
    // accented capitals matter because their marks reach above the letter.
    scratch.Write("documents/loc/cfg/loc.xml", "<root><loc id=\"a\" text=\"Élodie, Émile\"/></root>");
    scratch.Write("fonts/fonts.txt",
                  "font plain face=\"DejaVu Serif\" size=24 bold=1 shadow=1\n"
                  "font names face=\"DejaVu Serif\" size=24 bold=1 shadow=1 also=00A1-017F\n");
    const auto [code, errors] = scratch.Run("fonts");
    ASSERT_EQ(code, 0) << errors;
    // Both fonts report to this one host, so a single check of mErrors covers the loading of both.
    Kesto::FontTestHost host;
    const fs::path fonts = scratch.Root() / "out" / "data" / "fonts";
    Kesto::ImageFont plain(&host, (fonts / "plain.txt").string());
    Kesto::ImageFont names(&host, (fonts / "names.txt").string());
    ASSERT_TRUE(plain.GetFontData()->mLoaded && names.GetFontData()->mLoaded);
    EXPECT_TRUE(host.mErrors.empty());
    EXPECT_EQ(names.GetHeight(), plain.GetHeight());
    EXPECT_EQ(names.GetAscent(), plain.GetAscent());
    EXPECT_EQ(names.GetLineSpacing(), plain.GetLineSpacing());
    EXPECT_EQ(names.StringWidth(u"Élodie, Émile"), plain.StringWidth(u"Élodie, Émile"));
    // The texts' characters come out pixel for pixel as the plain font draws them.
    const auto drawn = [](Kesto::ImageFont& font) {
        // Draws the text in opaque white on a fresh image and returns a copy of all its pixels,
        // because the image is gone once the lambda returns. Both fonts use the same position, so
        // any shift in placement changes the result.
        Kesto::MemoryImage image;
        image.Create(320, 100);
        Kesto::Graphics g(&image);
        g.SetFont(&font);
        g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
        g.DrawString(u"Élodie, Émile", 4, 60);
        const uint32_t* pixels = image.GetPixels();
        return std::vector<uint32_t>(pixels, pixels + size_t(image.GetWidth()) * size_t(image.GetHeight()));
    };
    const std::vector<uint32_t> plainText = drawn(plain);
    // Guards the comparison that follows: two blank images would be equal too.
    ASSERT_TRUE(
        std::any_of(plainText.begin(), plainText.end(), [](uint32_t pixel) { return pixel >> 24 != 0; }));
    EXPECT_TRUE(drawn(names) == plainText);
    // Collects the characters without an advance into one message. The range holds 223 characters,
    // and separate failures would bury the useful part.
    std::string missing;
    for (char16_t c = 0xA1; c <= 0x17F; ++c)
        if (names.CharWidth(c) <= 0) {
            // Room for the longest code in the range, such as " U+017F": seven characters and the
            // closing zero.
            char code[12];
            std::snprintf(code, sizeof code, " U+%04X", unsigned(c));
            missing += code;
        }
    EXPECT_TRUE(missing.empty()) << "no advance:" << missing;
}

TEST(Mkdata, PngRoundTripKeepsStraightColour)
{
    Picture picture(3, 2);
    picture.At(0, 0) = {255, 0, 0, 255};
    picture.At(1, 0) = {10, 200, 30, 128};
    // A fully transparent pixel with a colour is the hard case: if colours were multiplied by
    // alpha on the way, 1, 2, 3 would come back as 0, 0, 0. The half-transparent pixel above would
    // likewise suffer from rounding.
    picture.At(2, 1) = {1, 2, 3, 0};
    Picture back;
    ASSERT_TRUE(DecodePng(EncodePng(picture), back));
    ASSERT_EQ(back.width, 3);
    for (int i = 0; i < 6; ++i) {
        const Rgba& p = picture.pixels[i];
        const Rgba& q = back.pixels[i];
        // The channels are widened to int so that a failure prints them as numbers and not as
        // characters.
        EXPECT_EQ(std::vector<int>({p.r, p.g, p.b, p.a}), std::vector<int>({q.r, q.g, q.b, q.a})) << i;
    }
}

} // namespace
} // namespace Mkdata

namespace Mkdata {
namespace {

// A small cafe: one cook, one standing place, the heroine; and a table of one career level.
const char* kTemplates =
    "template floor\nobject item floor @skin=x\npart floor 0 0 z=0,0,10,0,20,0\nendtemplate\n";
// The refusal test replaces pieces of this text, found by exact wording. Rewording a line such as
// "point s 60 60" here means changing its case there as well, because std::string::replace throws
// when the search finds nothing.
const char* kLayout = "scene levels\\s.xml\n"
                      "param upgrade_skin=xu default_skin=x\n"
                      "use floor\n"
                      "object worker worker01 @opt=1\n"
                      "object pickable table01 @with=worker01\n"
                      "rgn 0 0 10 0 10 10\n"
                      "access boss 50 50 t\n"
                      "object client client01\n"
                      "object pickable client_place01\n"
                      "rgn 20 0 30 0 30 10\n"
                      "access boss 80 50 t\n"
                      "object boss boss start_point=s\n"
                      "point s 60 60\n"
                      "edge s table01 client_place01\n";
const char* kConfig = "<root><workers><worker name=\"cook\" product=\"0600\"/></workers>"
                      "<clients><client name=\"kid\" client_money01_g=\"10\"/></clients></root>";
// The figures are picked for easy sums: stand=4 orders at the client's 10 are worth 40, and the
// fractions 0.5 and 0.8 of that give goals of 20 and 32. It ends with a newline so that a test can
// append a second row.
const char* kTable = "cafe 1 cafe1.txt\n"
                     "career 1 cafe=1 workers=cook stand=4 family=0 start=2 span=60 looks=kid menu=0600 "
                     "normal=0.5 expert=0.8 weights=coin:1 belt=100 upgrade=func\n";

// Each packed frame, drawn at its offset on an empty cell, gives back the cell it was cut from;
// cells with the same pixels share one piece and an empty cell keeps one transparent pixel.
TEST(MkdataFramePacker, PackedFramesRebuildTheirCells)
{
    constexpr int kCell = 8;
    // Four cells of 8 by 8 side by side, 32 by 8 pixels in all. Pixels not set below stay
    // transparent.
    Picture sheet(4 * kCell, kCell);
    auto dot = [&](int cell, int x, int y, uint8_t red) { sheet.At(cell * kCell + x, y) = {red, 0, 0, 255}; };
    dot(0, 2, 3, 200);
    dot(0, 5, 6, 100); // cell 0: a box from (2, 3) to (5, 6)
    dot(1, 0, 0, 50);  // cell 1: one pixel in the corner
    dot(2, 2, 3, 200);
    dot(2, 5, 6, 100); // cell 2: the same pixels as cell 0
    // cell 3 stays empty
    std::vector<AnmWriter::Frame> frames;
    for (int cell = 0; cell < 4; ++cell)
        frames.push_back({cell * kCell, 0, kCell, kCell, 0, 0});
    frames.push_back(frames[1]); // a second frame naming cell 1
    // PackFrames changes the frames through these pointers. They are taken only after the last
    // push_back, since growing the vector would move its elements and leave earlier pointers
    // dangling.
    std::vector<AnmWriter::Frame*> pointers;
    for (AnmWriter::Frame& frame : frames)
        pointers.push_back(&frame);
    // From here on a frame's x and y refer to the packed picture, and its offsets say where the
    // piece sits in its old cell. The original sheet is untouched and serves as the reference
    // below.
    const Picture packed = PackFrames(sheet, pointers);

    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Frames 0 to 3 match their cells by index; the fifth was copied from frame 1, so it must
        // rebuild cell 1.
        const int cell = i == 4 ? 1 : int(i);
        const AnmWriter::Frame& frame = frames[i];
        // These stop the test before the copy below could read outside the packed picture.
        ASSERT_LE(frame.x + frame.width, packed.width);
        ASSERT_LE(frame.y + frame.height, packed.height);
        Picture rebuilt(kCell, kCell);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                rebuilt.At(frame.offsetX + x, frame.offsetY + y) = packed.At(frame.x + x, frame.y + y);
        // Compares the whole cell and not just the piece, so a pixel trimmed away by mistake shows
        // up as a missing dot. Red and alpha are enough because the dots have no green or blue.
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const Rgba& want = sheet.At(cell * kCell + x, y);
                const Rgba& got = rebuilt.At(x, y);
                EXPECT_TRUE(want.r == got.r && want.a == got.a) << x << "," << y;
            }
    }
    // The box spans columns 2 to 5, so its width is 5 - 2 + 1 = 4 and its offset is the upper left
    // corner (2, 3).
    EXPECT_EQ(frames[0].width, 4);
    EXPECT_EQ(frames[0].offsetX, 2);
    EXPECT_EQ(frames[0].offsetY, 3);
    EXPECT_EQ(frames[2].x, frames[0].x); // shared piece
    EXPECT_EQ(frames[2].y, frames[0].y);
    EXPECT_EQ(frames[3].width * frames[3].height, 1);
    // With tight boxes and sharing, the distinct pieces need 4 * 4 + 1 + 1 = 18 pixels against the
    // sheet's 256, which leaves ample room for gaps between them.
    EXPECT_LT(packed.width * packed.height, sheet.width * sheet.height);
}

TEST(MkdataLevels, WritesSceneAndLevelWithGoalsFromTheSchedule)
{
    Scratch scratch;
    scratch.Write("levels/templates.txt", kTemplates);
    scratch.Write("levels/cafe1.txt", kLayout);
    scratch.Write("levels/levels.txt", kTable);
    scratch.Write("documents/data/cfg/cfg.xml", kConfig);
    const auto [code, errors] = scratch.Run("levels");
    ASSERT_EQ(code, 0) << errors;
    // The layout names the scene with a backslash, and the tool turns that into a folder below
    // data.
    const std::string scene = scratch.Read("data/levels/s.xml");
    EXPECT_NE(scene.find("<param upgrade_skin=\"xu\" default_skin=\"x\""), std::string::npos) << scene;
    EXPECT_NE(scene.find("order0_x=\"0\""), std::string::npos);
    // The direction and offsets come straight from the "access boss 50 50 t" line of table01.
    EXPECT_NE(scene.find("<point owner=\"boss\" direction=\"t\" offs_x=\"50\" offs_y=\"50\""),
              std::string::npos);
    const std::string level = scratch.Read("data/cfg/l001.xml");
    // Four single orders at 10 each: a perfect day earns 40.
    EXPECT_NE(level.find("<params normal=\"20\" expert=\"32\""), std::string::npos) << level;
    // The first name in the row's workers= list fills the layout's worker01 place, and table01,
    // which has no such entry, gets an empty skin.
    EXPECT_NE(level.find("<object name=\"worker01\" skin=\"cook\""), std::string::npos);
    EXPECT_NE(level.find("<object name=\"table01\" skin=\"\""), std::string::npos);
    EXPECT_EQ(level.find("client01\" stop"), std::string::npos);
}

// A day's goals follow the cafe's day before: never below its goals, at least minrise (and a
// dollar) and at most maxrise above them, whatever fraction of the day's worth the row asks.
TEST(MkdataLevels, GoalsFollowTheDayBefore)
{
    struct Case
    {
        const char* secondDay; // the row's keys after the fractions; the day is worth 80
        int normal;
        int expert;
    };
    // The first day is worth 40 and sets goals of 20 and 32.
    const Case cases[] = {
        {"normal=0.2 expert=0.3", 20, 32},                          // poorer asks keep the goals
        {"normal=0.2 expert=0.3 minrise=0.1", 22, 35},              // a tenth more
        {"normal=0.2 expert=0.3 minrise=0.01", 21, 33},             // at least a dollar more
        {"normal=0.3 expert=0.45 minrise=0.1 maxrise=0.25", 24, 36}, // within the band: as asked
        {"normal=0.5 expert=0.8 minrise=0.1 maxrise=0.25", 25, 40}, // a quarter more at most
        {"normal=0.5 expert=0.8", 40, 64},                          // no cap without maxrise
    };
    // The second day is worth 8 * 10 = 80, so fractions 0.2 and 0.3 ask for 16 and 24, below the
    // first day's 20 and 32, which then stand. With minrise=0.1 the floors are 22 and 35.2,
    // written as 35; with 0.01 the one-dollar step decides, giving 21 and 33. Fractions 0.3 and
    // 0.45 ask for 24 and 36, inside the bands 22 to 25 and 35 to 40. Fractions 0.5 and 0.8 ask
    // for 40 and 64, which maxrise=0.25 cuts to 25 and 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondDay);
        Scratch scratch;
        scratch.Write("levels/templates.txt", kTemplates);
        scratch.Write("levels/cafe1.txt", kLayout);
        // Both rows name cafe=1, which is what ties the second day's goals to the first.
        scratch.Write("levels/levels.txt",
                      std::string(kTable) +
                          "career 2 cafe=1 workers=cook stand=8 family=0 start=2 span=60 looks=kid menu=0600 " +
                          c.secondDay + " weights=coin:1 belt=100 upgrade=func\n");
        scratch.Write("documents/data/cfg/cfg.xml", kConfig);
        const auto [code, errors] = scratch.Run("levels");
        ASSERT_EQ(code, 0) << errors;
        // Adding a later day must not change the goals of the day before it.
        EXPECT_NE(scratch.Read("data/cfg/l001.xml").find("<params normal=\"20\" expert=\"32\""), std::string::npos);
        const std::string level = scratch.Read("data/cfg/l002.xml");
        // The closing quote is part of the search, so 32 cannot match the beginning of a longer
        // number such as 320.
        const std::string goals =
            "<params normal=\"" + std::to_string(c.normal) + "\" expert=\"" + std::to_string(c.expert) + "\"";
        EXPECT_NE(level.find(goals), std::string::npos) << level;
    }
}

TEST(MkdataLevels, RefusesLayoutsAndRowsThatCannotWork)
{
    struct Case
    {
        const char* layoutFrom;
        const char* layoutTo;
        const char* tableFrom;
        const char* tableTo;
        const char* reason;
    };
    // Each row breaks one thing in sources that otherwise build. Moving point s to 50 50 puts it
    // on the spot where table01 is reached, so the edge between them shrinks to nothing. A normal
    // fraction of 0.9 would exceed the expert one of 0.8, and a second cook needs a worker02 that
    // the layout lacks.
    const Case cases[] = {
        {"point s 60 60", "point s 50 50", "", "", "edge s-table01 has no length"},
        {"edge s table01", "edge s nowhere", "", "", "edge end 'nowhere' is no point"},
        {"access boss 80 50 t", "access boss 80 50 up", "", "", "not a direction"},
        {"", "", "menu=0600", "menu=0700", "the order 0700 cannot be made"},
        {"", "", "menu=0600", "menu=0006", "not an order code"},
        {"", "", "normal=0.5", "normal=0.9", "do not fit the perfect income"},
        {"", "", "normal=0.5", "normal=0.5 minrise=0.2 maxrise=0.1", "minrise <= maxrise"},
        {"", "", "looks=kid", "looks=ghost", "no customer record for the skin 'ghost'"},
        {"", "", "weights=coin:1", "weights=coin:0", "weights must add up"},
        {"", "", "workers=cook", "workers=cook,cook", "the layout has no worker02"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        std::string layout = kLayout;
        std::string table = kTable;
        // An empty from-text means that source is used unchanged. Otherwise only the first match
        // is replaced.
        if (*c.layoutFrom)
            layout.replace(layout.find(c.layoutFrom), std::string(c.layoutFrom).size(), c.layoutTo);
        if (*c.tableFrom)
            table.replace(table.find(c.tableFrom), std::string(c.tableFrom).size(), c.tableTo);
        scratch.Write("levels/templates.txt", kTemplates);
        scratch.Write("levels/cafe1.txt", layout);
        scratch.Write("levels/levels.txt", table);
        scratch.Write("documents/data/cfg/cfg.xml", kConfig);
        const auto [code, errors] = scratch.Run("levels");
        EXPECT_EQ(code, 1) << c.reason;
        EXPECT_NE(errors.find("ERROR: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        // A refused row must not leave a level file behind, since a later build step could take it
        // for a good one.
        EXPECT_FALSE(scratch.Exists("data/cfg/l001.xml")) << c.reason;
    }
}

} // namespace
} // namespace Mkdata
