/*
 * Loads items from small scene texts and checks how their parts choose a clip by name, place and
 * draw its frames, cache text, leave trail ghosts and share values with effects. The base fixture
 * supplies a scratch folder for clip files, an item world and a log; the drawing fixture adds
 * pictures, one item and a canvas. A drawing test writes the clip file, loads the item, plays a
 * clip, sets the part's values and then compares either canvas pixels or the calls that reached a
 * recording destination. The order matters: the clip file has to exist before the item loads, and
 * skin and orientation have to be set before a clip is played by its short name. Items from
 * LoadItem belong to the test, which calls DestroyParts before letting them go.
 */
#include "game/floor/KtItemPart.h"

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectFunctions.h"
#include "game/effects/KtEffect.h"
#include "game/floor/KtItem.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/ui/KtFont.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace ItemTest;

namespace {

// An item loaded from one scene object.
std::unique_ptr<KtItem> LoadItem(const std::string& objectXml)
{
    // The document lives only until this function returns, so the item is filled from it here.
    // Nothing adds the item to the world: the caller owns it.
    std::unique_ptr<XmlDocument> document = Document(objectXml);
    auto item = std::make_unique<KtItem>();
    item->LoadFromXml(document->first_child());
    return item;
}

// Members are built in the order they are declared and destroyed in reverse, so the scratch folder
// is there before the world and the log and outlasts both.
class KtItemPartTest : public ::testing::Test
{
protected:
    ScratchFolder folder;
    ItemWorld world;
    LogCapture log;
};

} // namespace

// A clip record is found under part name + skin + orientation + clip: "body" + "a" + "br" + "walk"
// gives "bodyabrwalk". A leading "m" in the orientation is left out of the name and sets the
// mirrored flag instead; the part's mirror attribute alone does not set that flag.
TEST_F(KtItemPartTest, ClipNamesSkinsAndMirroring)
{
    // There is no record "bodyabrrun", so the last case below has nothing to play.
    folder.WriteClips("body", Clip("bodyabrwalk") + Clip("bodyblueidle") + Clip("bodyred") + Clip("bodyabr"));
    folder.WriteClips("checkmark", Clip("checkmarkxidle"));
    struct Case
    {
        const char* part;
        const char* skin;
        const char* orientation;
        const char* clip;
        const char* played; // the clip record that plays, "-" for none
        bool mirrored;
    };
    // With two exchanges from the same skin the later one counts, so "red" ends as "blue" and not
    // "green". With no skin and no clip name the composed name is just "body", which has no
    // record. The mirrored flag of a check mark still follows the "m"; that it is ignored in
    // drawing is checked in WhatReachesTheGraphicsContext.
    const Case cases[] = {
        {R"(<part name="body"/>)", "a", "mbr", "walk", "bodyabrwalk", true},
        {R"(<part name="body" mirror="1"/>)", "a", "br", "walk", "bodyabrwalk", false},
        {R"(<part name="body"/>)", "a", "br", "", "bodyabr", false},
        // The skin exchange turns red into blue; other skins pass.
        {R"(<part name="body"><exchange_skin from="red" to="green"/><exchange_skin from="red" to="blue"/></part>)",
         "red", "", "idle", "bodyblueidle", false},
        {R"(<part name="body"><exchange_skin from="red" to="blue"/></part>)", "", "", "", "-", false},
        // A check mark leaves the orientation out and is never drawn mirrored.
        {R"(<part name="checkmark" mirror="1"/>)", "x", "tl", "idle", "checkmarkxidle", false},
        {R"(<part name="checkmark"/>)", "x", "mtl", "idle", "checkmarkxidle", true},
        {R"(<part name="body"/>)", "a", "br", "run", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        std::unique_ptr<KtItem> item =
            LoadItem(std::string("<object class='item' name='shelf'>") + c.part + "</object>");
        KtItemPart* part = item->GetParts().at(0);
        // PlayClip composes the record name from the skin and orientation held at that moment, so
        // both are set first.
        part->SetSkin(c.skin);
        part->SetOrientation(c.orientation, false);
        const bool played = part->PlayClip(c.clip, false);
        // The std::string makes this compare the text; two char pointers would compare addresses.
        EXPECT_EQ(played, std::string(c.played) != "-");
        if (played) {
            // The controller knows the full record name, while the part answers with the short
            // name it was asked to play, such as "walk".
            EXPECT_EQ(part->GetController()->GetCurrentClip()->name, c.played);
            EXPECT_EQ(part->GetCurrentClip(), c.clip);
        }
        // Checked even when no clip plays, because the flag comes from the orientation and not
        // from the clip.
        EXPECT_EQ(part->IsMirrored(), c.mirrored);
        item->DestroyParts();
    }
}

// The name is put together in full and then cut: here 1 + 1 + 2 + 400 = 404 characters are wanted
// and kMaxClipName are kept.
TEST_F(KtItemPartTest, ComposedNamesAreCutAtTheLimit)
{
    std::unique_ptr<KtItem> item = LoadItem("<object name='x'><part name='p'/></object>");
    KtItemPart* part = item->GetParts()[0];
    part->SetSkin("s");
    part->SetOrientation("tl", false);
    EXPECT_EQ(part->ComposeClipName("walk"), "pstlwalk");
    EXPECT_EQ(part->ComposeClipName(std::string(400, 'c')).size(), KtItemPart::kMaxClipName);
    // An empty orientation keeps the previous one.
    part->SetOrientation("", false);
    EXPECT_EQ(part->GetOrientation(), "tl");
    item->DestroyParts();
}

// A path is "item:part", with an optional "$n" that counts from 1 among the parts of that same
// name. The part "top" standing between the two legs is not counted, so "leg$2" is parts[2].
TEST_F(KtItemPartTest, FindPartByPath)
{
    std::unique_ptr<XmlDocument> scene = Document(R"(<root><objects>
      <object class="item" name="shelf"><part name="leg"/><part name="top"/><part name="leg"/></object>
    </objects></root>)");
    // Made as a level object rather than with LoadItem, so that the item can be found by its name.
    CreateLevelObjects(scene->child("root"));
    const std::vector<KtItemPart*>& parts = FindItem("shelf")->GetParts();
    struct Case
    {
        const char* path;
        KtItemPart* part;
        const char* warning;
    };
    // Zero, letters, nothing or a number too large for 32 bits after the "$" find no part and log
    // nothing; only a path without a colon or an unknown item is reported. "shelf:top:leg" is
    // split at its first colon: the item is found, so there is no warning, and no part is called
    // "top:leg".
    const Case cases[] = {
        {"shelf:leg", parts[0], nullptr},
        {"shelf:leg$1", parts[0], nullptr},
        {"shelf:leg$2", parts[2], nullptr},
        {"shelf:leg$3", nullptr, nullptr},
        {"shelf:top", parts[1], nullptr},
        {"shelf:leg$0", nullptr, nullptr},
        {"shelf:leg$x", nullptr, nullptr},
        {"shelf:leg$", nullptr, nullptr},
        {"shelf:leg$99999999999999", nullptr, nullptr},
        {"shelf:", nullptr, nullptr},
        {"shelf", nullptr, "WARNING: Invalid part name 'shelf'"},
        {"", nullptr, "WARNING: Invalid part name ''"},
        {"stool:leg", nullptr, "WARNING: Item not found 'stool'"},
        {"shelf:top:leg", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a warning from the case before cannot be counted here.
        log.Reset();
        EXPECT_EQ(FindPartByPath(c.path), c.part) << c.path;
        // A null warning expects an empty log, so a lookup that fails silently is checked for its
        // silence too.
        EXPECT_EQ(log.Lines(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.path;
    }
}

// The attributes orderN_x and orderN_y fill point N of the z-line, and a point or coordinate that
// is not given stays 0. The parent is named by the same "item:part" path as in the test above.
TEST_F(KtItemPartTest, ZDataAndAnEmptyParentPath)
{
    std::unique_ptr<XmlDocument> scene = Document(R"(<root><objects>
      <object class="item" name="t"><part name="a" order0_x="1" order0_y="2" order2_x="5" order2_y="6"/>
        <part name="b" parent_z="t:a" order1_x="9"/>
        <part name="c" zover="1" parent_z="t:a" order0_x="7"/></object>
    </objects></root>)");
    CreateLevelObjects(scene->child("root"));
    const std::vector<KtItemPart*>& parts = FindItem("t")->GetParts();
    EXPECT_EQ(parts[0]->GetZLine()[0], (ItemPoint{1, 2}));
    EXPECT_EQ(parts[0]->GetZLine()[1], (ItemPoint{0, 0}));
    EXPECT_EQ(parts[0]->GetZLine()[2], (ItemPoint{5, 6}));
    EXPECT_EQ(parts[0]->GetZParent(), nullptr);
    // The path "t:a" names a part of the same object, and it is resolved by the time the level
    // objects have been created.
    EXPECT_EQ(parts[1]->GetZParent(), parts[0]);
    // A "zover" part reads neither its parent nor its z-line.
    EXPECT_TRUE(parts[2]->IsZOver());
    EXPECT_EQ(parts[2]->GetZParentPath(), "");
    EXPECT_EQ(parts[2]->GetZLine()[0], (ItemPoint{0, 0}));
}

// An item's target list has room for 15 parts. Parts beyond that still exist and draw, but an
// effect of the item cannot move them.
TEST_F(KtItemPartTest, ItemEffectsReachOnlyTheFirstFifteenParts)
{
    std::string object = "<object name='many'>";
    // Parts p0 to p15, one more than the list holds, so p15 is the one left out.
    for (int i = 0; i < 16; ++i)
        object += "<part name='p" + std::to_string(i) + "'/>";
    std::unique_ptr<KtItem> item = LoadItem(object + "</object>");
    EffectTargetList& targets = item->GetEffectTargets();
    ASSERT_EQ(targets.count, 15);
    // The owner flag is the item's enabled flag.
    ASSERT_NE(targets.ownerFlag, nullptr);
    // Set after the list was fetched: the flag is read through a pointer into the item, so the
    // change shows without fetching the list again.
    item->SetEnabled(true);
    EXPECT_TRUE(*targets.ownerFlag);
    const std::vector<KtItemPart*>& parts = item->GetParts();
    // Both lists hold the same address. The entries point at the part's own values, so writing
    // through the item's list changes what the part draws with.
    EXPECT_EQ(targets.entries[14].alpha, parts[14]->GetEffectTargets().entries[0].alpha);
    // An item effect fading every target leaves the sixteenth part alone.
    EffectControlContext context;
    KtEffect effect("fade");
    effect.SetParam(EffectValueSlot::kTargets, &targets);
    context.effect = &effect;
    // Fading out gives 1 - 0.75 = 0.25. These values are exact in a float, so the results can be
    // compared with plain equality.
    context.t = 0.75f;
    FindEffectFunction("EffectFadeOut")(EffectCall::ForControl(context));
    EXPECT_EQ(parts[14]->GetAlpha(), 0.25f);
    EXPECT_EQ(parts[15]->GetAlpha(), 1.0f);
    // Its own list holds itself alone, so its own effect still moves it.
    EffectTargetList& own = parts[15]->GetEffectTargets();
    EXPECT_EQ(own.count, 1);
    EXPECT_EQ(own.ownerFlag, nullptr);
    // The context holds a pointer to this effect, so changing the slot is enough to send the
    // second call to the other list.
    effect.SetParam(EffectValueSlot::kTargets, &own);
    FindEffectFunction("EffectFadeOut")(EffectCall::ForControl(context));
    EXPECT_EQ(parts[15]->GetAlpha(), 0.25f);
    item->DestroyParts();
    // The entries point into the parts, so the list has to be emptied when the parts are
    // destroyed.
    EXPECT_EQ(targets.count, 0);
}

namespace {

// Colours are packed as 0xAARRGGBB, the same order in which the canvas pixels are read back.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kCyan = 0xFF00FFFF;
constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kGrey = 0xFF808080;

// An opaque colour as the blend draws it: a full alpha weighs 255 of 256, so each channel
// becomes (value * 255) >> 8 and a full channel over black comes out at 254.
constexpr uint32_t Drawn(uint32_t color)
{
    // The alpha byte is kept as it is; only the three colour channels lose weight. The loss is not
    // only at the top: a channel of 128 becomes (128 * 255) >> 8 = 127.
    uint32_t drawn = color & 0xFF000000u;
    for (int shift : {0, 8, 16})
        drawn |= ((((color >> shift) & 0xFFu) * 255u) >> 8) << shift;
    return drawn;
}

// A part "p" of an item at (2, 3) with part point (1, 1), so its anchor is (3, 4), playing clip
// "c" (frames of the 4 x 2 picture "pics/pattern.png") or "s" (a solid red 40 x 40 picture).
class PartDrawTest : public KtItemPartTest
{
protected:
    PartDrawTest()
    {
        // Two rows of four, top row first, each pixel in its own colour. The source (1, 0, 2, 2)
        // is therefore green and blue above cyan and magenta, which shows in a result when a wrong
        // piece was taken.
        const uint32_t pattern[] = {kRed, kGreen, kBlue, kWhite, kYellow, kCyan, kMagenta, kGrey};
        auto picture = std::make_unique<Kesto::MemoryImage>();
        picture->SetPixels(pattern, 4, 2, true);
        world.pictures["pics/pattern.png"] = std::move(picture);
        world.pictures["pics/solid.png"].reset(SolidImage(40, 40, kRed));
        world.pictures["pics/white.png"].reset(SolidImage(2, 2, kWhite));
    }

    // Loads the part with its clip file; frame of "c": source (1, 0, 2, 2), offset (3, 1).
    KtItemPart* Load(const std::string& partAttributes = "", int canvas = 10)
    {
        // Written before the item is loaded, because a part reads the clip file of its own name
        // while loading. The records are named "p" + clip, since no skin or facing is set; an
        // orientation of just "m" adds nothing to the name either, so "c" still finds "pc" when
        // mirrored.
        folder.WriteClips("p", "clip pc pics/pattern.png " + std::to_string(canvas) +
                                   " loop 0\nframe 1 0 2 2 3 1\n"
                                   "clip ps pics/solid.png 64 loop 0\nframe 0 0 40 40 0 0\n"
                                   "clip pw pics/white.png 64 loop 0\nframe 0 0 2 2 0 0\n");
        // The fixture keeps the item, so the part pointer returned below is good only until
        // DestroyParts or the next Load, which replaces the item.
        item = LoadItem("<object name='it' pos_x='2' pos_y='3'><part name='p' offs_x='1' offs_y='1' " +
                        partAttributes + "/></object>");
        // A hidden item draws nothing, whatever its part is playing.
        item->SetVisible(true);
        return item->GetParts()[0];
    }

    // Draws onto a black canvas and returns its pixels.
    std::vector<uint32_t> Draw(KtItemPart* part, int size = 16)
    {
        // Each call starts on a new canvas, so nothing from an earlier drawing can show in the
        // result.
        canvas = std::make_unique<Kesto::MemoryImage>();
        std::vector<uint32_t> black(size_t(size) * size_t(size), kBlack);
        canvas->SetPixels(black.data(), size, size, true);
        Kesto::Graphics g(canvas.get());
        // Memory images colour and fade only the nearest-pixel stretch.
        g.SetFastStretch(true);
        // An unusual colour, so that the check after drawing notices when the part leaves its own
        // colour behind.
        g.SetColor({1, 2, 3, 4});
        part->Draw(g);
        // Colour, mode and colourising are as before.
        EXPECT_EQ(g.GetColor().ToArgb(), Kesto::ColorRgba(1, 2, 3, 4).ToArgb());
        EXPECT_EQ(g.GetDrawMode(), 0);
        EXPECT_FALSE(g.GetColorizeImages());
        const uint32_t* pixels = canvas->GetPixels();
        // A copy, because the next Draw replaces the canvas and the memory behind this pointer;
        // tests compare the pixels of two drawings.
        return std::vector<uint32_t>(pixels, pixels + size_t(size) * size_t(size));
    }

    // The same frame drawn straight through the graphics context with the given state.
    std::vector<uint32_t> Reference(const std::string& picture, const Kesto::IntRect& dest,
                                    const Kesto::IntRect& source, bool mirror, const Kesto::ColorRgba* color,
                                    bool highlight, int size = 16)
    {
        auto image = std::make_unique<Kesto::MemoryImage>();
        std::vector<uint32_t> black(size_t(size) * size_t(size), kBlack);
        image->SetPixels(black.data(), size, size, true);
        Kesto::Graphics g(image.get());
        g.SetFastStretch(true);
        Kesto::MemoryImage* pic = world.pictures[picture].get();
        // A null colour means the picture is drawn without colourising at all.
        if (color) {
            g.SetColorizeImages(true);
            g.SetColor(*color);
        }
        g.DrawImageMirrored(pic, dest, source, mirror);
        if (highlight) {
            // The highlight is a second drawing of the same frame in mode 1, in white at alpha 50.
            // That is 0x32FFFFFF when packed, the value WhatReachesTheGraphicsContext expects.
            g.SetDrawMode(1);
            g.SetColor({255, 255, 255, 50});
            g.SetColorizeImages(true);
            g.DrawImageMirrored(pic, dest, source, mirror);
        }
        const uint32_t* pixels = image->GetPixels();
        return std::vector<uint32_t>(pixels, pixels + size_t(size) * size_t(size));
    }

    // Pixels are stored row by row, so (3, 4) on a canvas of 16 is at 4 * 16 + 3 = 67. The size
    // has to be the one given to Draw, and x and y have to be below it.
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y, int size = 16)
    {
        return pixels[size_t(y) * size_t(size) + size_t(x)];
    }

    // Being a member of the derived fixture, the item goes before the world and folder of the base
    // fixture.
    std::unique_ptr<KtItem> item;
    std::unique_ptr<Kesto::MemoryImage> canvas;
};

// The pixels that differ from black, as "x,y=colour".
std::vector<std::string> Lit(const std::vector<uint32_t>& pixels, int size = 16)
{
    // Scanned row by row from the top and left to right in each row, so expected lists have to be
    // written in that order.
    std::vector<std::string> lit;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (pixels[size_t(y) * size_t(size) + size_t(x)] != kBlack) {
                char text[48];
                std::snprintf(text, sizeof(text), "%d,%d=%08X", x, y,
                              pixels[size_t(y) * size_t(size) + size_t(x)]);
                lit.push_back(text);
            }
    return lit;
}

using Pixels = std::vector<std::string>;

} // namespace

// The four colours tell where each source pixel went: the green at (1, 0) of the picture lands at
// (6, 5). Full channels read FE because of the blend described at Drawn.
TEST_F(PartDrawTest, FramesAtTheAnchorWithDrawOffsets)
{
    KtItemPart* part = Load();
    ASSERT_TRUE(part->PlayClip("c", false));
    // Anchor (3, 4) + offset (3, 1).
    EXPECT_EQ(Lit(Draw(part)), (Pixels{"6,5=FF00FE00", "7,5=FF0000FE", "6,6=FF00FEFE", "7,6=FFFE00FE"}));

    // Effect offsets move the anchor; a hidden part or item draws nothing.
    part->SetOffsetX(-2);
    // The offsets (-2, 1) move the anchor from (3, 4) to (1, 5), and the frame's own offset (3, 1)
    // then puts its first pixel at (4, 6).
    part->SetOffsetY(1);
    EXPECT_EQ(Lit(Draw(part)), (Pixels{"4,6=FF00FE00", "5,6=FF0000FE", "4,7=FF00FEFE", "5,7=FFFE00FE"}));
    part->SetVisible(false);
    EXPECT_TRUE(Lit(Draw(part)).empty());
    // Shown again, so that in the next check the hidden item is the only reason for an empty
    // canvas.
    part->SetVisible(true);
    item->SetVisible(false);
    EXPECT_TRUE(Lit(Draw(part)).empty());
    item->DestroyParts();
}

namespace {

// A destination that records the frames handed to it.
class RecordingImage : public Kesto::Image
{
public:
    RecordingImage()
    {
        // Large enough for every rectangle expected below to lie wholly inside, so clipping has
        // nothing to trim.
        mWidth = 256;
        mHeight = 256;
    }
    struct Call
    {
        Kesto::IntRect dest;
        Kesto::IntRect source;
        uint32_t color;
        int mode;
        bool mirrored;

        // Needed to compare whole vectors of calls with EXPECT_EQ.
        bool operator==(const Call& other) const
        {
            return dest == other.dest && source == other.source && color == other.color &&
                   mode == other.mode && mirrored == other.mirrored;
        }
    };
    void BlitStretched(Kesto::Image*, const Kesto::IntRect& dest, const Kesto::IntRect& source,
                       const Kesto::IntRect&, const Kesto::ColorRgba& color, int mode, bool) override
    {
        // Nothing is painted. The clip rectangle and the last flag are not recorded, so the tests
        // do not depend on them.
        calls.push_back({dest, source, color.ToArgb(), mode, false});
    }
    void BlitStretchedMirrored(Kesto::Image*, const Kesto::IntRect& dest, const Kesto::IntRect& source,
                               const Kesto::IntRect&, const Kesto::ColorRgba& color, int mode, bool) override
    {
        // The same record as above; only the flag tells which of the two calls was used.
        calls.push_back({dest, source, color.ToArgb(), mode, true});
    }
    std::vector<Call> calls;
};

// Lets a failed comparison print the calls in readable form. It stands in the namespace of the
// type, where the test library's lookup finds it. The stream goes back to decimal after the
// colour, or the mode and later numbers would print in hexadecimal.
std::ostream& operator<<(std::ostream& out, const RecordingImage::Call& call)
{
    return out << "{" << call.dest.mX << "," << call.dest.mY << " " << call.dest.mWidth << "x"
               << call.dest.mHeight << " from " << call.source.mX << "," << call.source.mY << " "
               << call.source.mWidth << "x" << call.source.mHeight << " colour " << std::hex << call.color
               << std::dec << " mode " << call.mode << (call.mirrored ? " mirrored}" : "}");
}

} // namespace

TEST_F(PartDrawTest, WhatReachesTheGraphicsContext)
{
    using Call = RecordingImage::Call;
    constexpr uint32_t kPlain = 0xFFFFFFFF; // white: not colourised
    constexpr uint32_t kGlow = 0x32FFFFFF;  // the highlight pass
    const Kesto::IntRect frame{1, 0, 2, 2};
    struct Case
    {
        const char* name;
        const char* orientation;
        float alpha;
        uint32_t tint;
        bool highlighted;
        std::vector<Call> calls;
    };
    // Alpha is scaled to 255 and truncated: 0.5 gives 127 (7F) and 0.25 gives 63 (3F). A tint of 0
    // means no tint; any other takes the place of white, and its alpha is multiplied by the
    // part's: C0 is 192, and 192 * 0.5 = 96 (60). The highlight pass comes second, at the same
    // place and mirroring, and keeps its own alpha however faint the part is.
    const Case cases[] = {
        {"plain", "", 1.0f, 0, false, {{{6, 5, 2, 2}, frame, kPlain, 0, false}}},
        // Mirrored about the canvas of 10: x = 3 + 10 - 2 - 3.
        {"mirrored", "m", 1.0f, 0, false, {{{8, 5, 2, 2}, frame, kPlain, 0, true}}},
        {"alpha", "", 0.5f, 0, false, {{{6, 5, 2, 2}, frame, 0x7FFFFFFF, 0, false}}},
        {"tint", "", 1.0f, 0x80FF0000, false, {{{6, 5, 2, 2}, frame, 0x80FF0000, 0, false}}},
        {"tint and alpha", "", 0.5f, 0xC000FF00, false, {{{6, 5, 2, 2}, frame, 0x6000FF00, 0, false}}},
        {"highlight",
         "m",
         1.0f,
         0,
         true,
         {{{8, 5, 2, 2}, frame, kPlain, 0, true}, {{8, 5, 2, 2}, frame, kGlow, 1, true}}},
        {"highlight with alpha",
         "",
         0.25f,
         0,
         true,
         {{{6, 5, 2, 2}, frame, 0x3FFFFFFF, 0, false}, {{6, 5, 2, 2}, frame, kGlow, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtItemPart* part = Load();
        part->SetOrientation(c.orientation, false);
        ASSERT_TRUE(part->PlayClip("c", false));
        part->SetAlpha(c.alpha);
        part->SetTint(c.tint);
        // The highlight is set on the item, and the part picks it up from there when it draws.
        item->SetHighlighted({}, c.highlighted);
        RecordingImage destination;
        Kesto::Graphics g(&destination);
        g.SetColor({1, 2, 3, 4});
        part->Draw(g);
        EXPECT_EQ(destination.calls, c.calls);
        EXPECT_EQ(g.GetColor().ToArgb(), Kesto::ColorRgba(1, 2, 3, 4).ToArgb());
        EXPECT_EQ(g.GetDrawMode(), 0);
        EXPECT_FALSE(g.GetColorizeImages());
        // The next round's Load replaces the item, so its parts have to go first.
        item->DestroyParts();
    }
    // A check mark is never mirrored.
    folder.WriteClips("checkmark", "clip checkmarkidle pics/pattern.png 10 loop 0\nframe 1 0 2 2 3 1\n");
    // This item has no position and its part no offset, so the anchor is (0, 0) and the frame
    // lands at its own offset (3, 1). Both the mirror attribute and the "m" ask for mirroring, and
    // the call is still the plain one.
    std::unique_ptr<KtItem> mark = LoadItem("<object name='m'><part name='checkmark' mirror='1'/></object>");
    mark->SetVisible(true);
    KtItemPart* part = mark->GetParts()[0];
    part->SetOrientation("mtl", false);
    ASSERT_TRUE(part->PlayClip("idle", false));
    RecordingImage destination;
    Kesto::Graphics g(&destination);
    part->Draw(g);
    EXPECT_EQ(destination.calls, (std::vector<Call>{{{3, 1, 2, 2}, frame, kPlain, 0, false}}));
    mark->DestroyParts();
}

// The rectangle shrinks or grows towards the scale point: its corner is anchor + point * (1 -
// scale) and its size is size * scale.
TEST_F(PartDrawTest, ScalingAboutThePoint)
{
    struct Case
    {
        float scale;
        const char* attributes;
        ItemPoint extra;
        Kesto::IntRect expected; // the red rectangle; anchor (3, 4)
    };
    // For scale 0.5 and point (10, 20) the corner is 3 + 5 = 8 and 4 + 10 = 14, with a side of 20.
    // With the extra (4, -2) the point is (14, 18), which gives 3 + 7 = 10 and 4 + 9 = 13. A scale
    // very near 1 counts as no scaling: worked out in full, 1.005 would put the corner at 3 - 0.05
    // = 2.95, truncated to 2, but 3 is expected.
    const Case cases[] = {
        {1.0f, "", {}, {3, 4, 40, 40}},
        {1.005f, "scale_point_x='10' scale_point_y='20'", {}, {3, 4, 40, 40}},
        {0.5f, "scale_point_x='10' scale_point_y='20'", {}, {8, 14, 20, 20}},
        // The extra point of the target list adds to the scale point.
        {0.5f, "scale_point_x='10' scale_point_y='20'", {4, -2}, {10, 13, 20, 20}},
        // Truncated: 3 + 7 * 0.7 = 7.9, 40 * 0.3 = 12.
        {0.3f, "scale_point_x='7'", {}, {7, 4, 12, 12}},
        {1.5f, "", {}, {3, 4, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        KtItemPart* part = Load(c.attributes);
        ASSERT_TRUE(part->PlayClip("s", false));
        part->SetScale(c.scale);
        // Written through the target list, as an effect would do it, and added to the point from
        // the attributes.
        part->GetEffectTargets().entries[0].scalePoint->x = c.extra.x;
        part->GetEffectTargets().entries[0].scalePoint->y = c.extra.y;
        // The largest case reaches 3 + 60 = 63, far beyond the usual canvas of 16.
        const std::vector<uint32_t> pixels = Draw(part, 128);
        int lit = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool inside = x >= c.expected.mX && x < c.expected.mX + c.expected.mWidth &&
                                    y >= c.expected.mY && y < c.expected.mY + c.expected.mHeight;
                // Counts a pixel of any colour, while the comparison below looks only for the
                // exact red. Together they also catch a half-blended pixel outside the rectangle.
                lit += At(pixels, x, y, 128) != kBlack;
                if (inside != (At(pixels, x, y, 128) == Drawn(kRed))) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    // One wrong pixel is enough to report; a shifted rectangle would otherwise
                    // print a message for each of its many wrong pixels.
                    return;
                }
            }
        EXPECT_EQ(lit, c.expected.mWidth * c.expected.mHeight);
        item->DestroyParts();
    }
}

// Compares with the same picture drawn directly through the graphics context, so the blend
// arithmetic is not worked out again here. Only the colour handed over is given by hand, such as
// alpha 192 * 0.5 = 96.
TEST_F(PartDrawTest, AlphaAndTint)
{
    struct Case
    {
        const char* name;
        float alpha;
        uint32_t tint;
        bool highlighted;
        bool colourised;
        Kesto::ColorRgba colour;
    };
    const Case cases[] = {
        {"alpha", 0.5f, 0, false, true, {255, 255, 255, 127}},
        {"tint", 1.0f, 0x80FF0000, false, true, {255, 0, 0, 128}},
        // Both: the tint's alpha is scaled.
        {"tint and alpha", 0.5f, 0xC000FF00, false, true, {0, 255, 0, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtItemPart* part = Load();
        ASSERT_TRUE(part->PlayClip("w", false));
        part->SetAlpha(c.alpha);
        part->SetTint(c.tint);
        item->SetHighlighted({}, c.highlighted);
        const std::vector<uint32_t> expected = Reference("pics/white.png", {3, 4, 2, 2}, {0, 0, 2, 2}, false,
                                                         c.colourised ? &c.colour : nullptr, c.highlighted);
        const std::vector<uint32_t> drawn = Draw(part);
        EXPECT_EQ(drawn, expected);
        // Two black canvases would be equal too, so this makes sure that something was drawn.
        EXPECT_NE(At(drawn, 3, 4), kBlack);
        item->DestroyParts();
    }
}

TEST_F(PartDrawTest, ValuesNoRectangleStandsForDrawNothing)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float scale;
        float alpha;
    };
    // The scales of 1e30 are finite, but 40 * 1e30 fits no int, and converting such a value, an
    // infinity or a NaN to int is undefined in C++. The part has to notice this before it makes a
    // rectangle.
    const Case cases[] = {{kNaN, 1.0f},  {kInf, 1.0f},  {1.0f, kNaN},
                          {1.0f, -kInf}, {1e30f, 1.0f}, {-1e30f, 1.0f}};
    for (const Case& c : cases) {
        KtItemPart* part = Load();
        ASSERT_TRUE(part->PlayClip("s", false));
        part->SetScale(c.scale);
        part->SetAlpha(c.alpha);
        EXPECT_TRUE(Lit(Draw(part)).empty()) << c.scale << " " << c.alpha;
        item->DestroyParts();
    }
}

namespace {

// BlockFont-like: each character paints a 3 x 5 block in a 4-pixel cell; counts its calls.
class CountingFont : public Kesto::Font
{
public:
    CountingFont()
    {
        // The ascent equals the block height, so a block drawn for baseline y fills the rows y - 5
        // to y - 1.
        mAscent = 5;
        mHeight = 6;
    }
    int StringWidth(const std::u16string& text) override { return 4 * int(text.size()); }
    void DrawString(Kesto::Graphics* g, int x, int y, const std::u16string& text,
                    const Kesto::ColorRgba& color, const Kesto::IntRect&) override
    {
        ++*draws;
        const Kesto::ColorRgba saved = g->GetColor();
        g->SetColor(color);
        // A space paints nothing but still takes up its cell of 4 pixels, in agreement with
        // StringWidth.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ')
                g->FillRect(x + 4 * int(i), y - mAscent, 3, 5);
        g->SetColor(saved);
    }
    Kesto::Font* Duplicate() override { return new CountingFont(*this); }
    // Points at a counter owned by the test, so a duplicate of the font counts into the same
    // number. It has to be set before the first DrawString, which writes through it.
    int* draws = nullptr;
};

} // namespace

TEST_F(PartDrawTest, TextIsRenderedOnceUntilItChanges)
{
    int mainDraws = 0;
    int subDraws = 0;
    KtFont fonts;
    auto main = std::make_unique<CountingFont>();
    main->draws = &mainDraws;
    auto sub = std::make_unique<CountingFont>();
    sub->draws = &subDraws;
    fonts.SetFont("main", std::move(main));
    fonts.SetFont("sub", std::move(sub));
    // Starts from the current services and changes only the fonts, so the others stay in place.
    // The old set is put back at the end because "fonts" is a local of this test.
    ItemServices services = GetItemServices();
    services.fonts = &fonts;
    const ItemServices old = SetItemServices(services);

    KtItemPart* part = Load("font='main' sub_font='sub'");
    // Text colours are packed with the alpha in the lowest byte, unlike the tint, where it is in
    // the highest.
    EffectTarget& target = part->GetEffectTargets().entries[0];
    *target.textColor = 0xFF0000FF;    // red, opaque
    *target.subTextColor = 0x0000FFFF; // blue, opaque
    part->SetText(u"a", 4, 6);
    // The text image (4 x 6) at the anchor (3, 4): the block of the main font over the sub font's.
    const std::vector<uint32_t> first = Draw(part);
    EXPECT_EQ(At(first, 3, 4), Drawn(kRed));
    // The far corner of the 3 x 5 block: 3 + 2 and 4 + 4. Column 6 is the empty fourth column of
    // the cell.
    EXPECT_EQ(At(first, 5, 8), Drawn(kRed));
    EXPECT_EQ(At(first, 6, 4), kBlack);
    EXPECT_EQ(mainDraws, 1);
    EXPECT_EQ(subDraws, 1);
    EXPECT_EQ(Draw(part), first);
    EXPECT_EQ(mainDraws, 1) << "the cached image is drawn again";
    part->SetText(u"ab", 8, 6);
    const std::vector<uint32_t> second = Draw(part);
    EXPECT_EQ(mainDraws, 2);
    // The second character's cell starts at 3 + 4 = 7, which the 4-pixel image of the first text
    // did not reach.
    EXPECT_EQ(At(second, 7, 4), Drawn(kRed));
    // An empty text shows nothing (the part has clips but none plays).
    part->SetText(u"", 8, 6);
    EXPECT_TRUE(Lit(Draw(part)).empty());
    item->DestroyParts();
    SetItemServices(old);
}

// A ghost remembers the anchor at the moment it is added. The first is left at x = 3; after the
// offset of 4 the second stands at 7, where the part itself is drawn.
TEST_F(PartDrawTest, TrailGhostsFadeAndGo)
{
    KtItemPart* part = Load();
    ASSERT_TRUE(part->PlayClip("w", false));
    part->AddTrailGhost();
    part->SetOffsetX(4);
    part->AddTrailGhost();
    ASSERT_EQ(part->GetTrail().size(), 2u);
    EXPECT_EQ(part->GetTrail()[0].x, 3);
    EXPECT_EQ(part->GetTrail()[1].x, 7);
    // Both ghosts at alpha 70/255 and the part itself: the ghosts are fainter than the part.
    const std::vector<uint32_t> pixels = Draw(part);
    EXPECT_EQ(At(pixels, 7, 4), Drawn(kWhite));
    EXPECT_NE(At(pixels, 3, 4), kBlack);
    // White at alpha 70 over black comes to about 70, well below 128.
    EXPECT_LT(At(pixels, 3, 4) & 0xFF, 0x80u);
    // 70 - 69 = 1 keeps both ghosts; taking away 1 more brings them to 0, and they are removed.
    part->FadeTrail(69.0f);
    EXPECT_EQ(part->GetTrail().size(), 2u);
    part->FadeTrail(1.0f);
    EXPECT_TRUE(part->GetTrail().empty());
    item->DestroyParts();
}

TEST_F(PartDrawTest, FramePicturesLoadPerSkinAndOrientationAndGoBackToTheBoard)
{
    // One record for the wanted skin and facing, one with another facing and one with another
    // skin, so loading too much would show in the list of loads.
    folder.WriteClips("q", "clip qatlidle pics/a_tl.png 64 loop 0\nframe 0 0 2 2 0 0\n"
                           "clip qabridle pics/a_br.png 64 loop 0\nframe 0 0 2 2 0 0\n"
                           "clip qbtlidle pics/b_tl.png 64 loop 0\nframe 0 0 2 2 0 0\n");
    std::unique_ptr<KtItem> it = LoadItem("<object name='it'><part name='q'/></object>");
    it->SetSkin("a", true);
    it->SetOrientation("mtl", true);
    ASSERT_TRUE(it->PlayAnimation("idle"));
    // The whole map is compared, so this also shows that the pictures of the other two records
    // were not loaded. The "m" plays no part in choosing the picture.
    EXPECT_EQ(world.loads, (std::map<std::string, int>{{"pics/a_tl.png", 1}}));
    EXPECT_TRUE(it->GetParts()[0]->IsMirrored());
    // Playing again loads nothing more.
    ASSERT_TRUE(it->PlayAnimation("idle"));
    EXPECT_EQ(world.loads.size(), 1u);
    it->Clear();
    // Clear hands the picture over to the board, still holding its image, rather than dropping it.
    ASSERT_EQ(world.board.released.size(), 1u);
    EXPECT_NE(world.board.released[0].GetImage(), nullptr);
    // After the release the picture loads again.
    ASSERT_TRUE(it->PlayAnimation("idle"));
    EXPECT_EQ(world.loads["pics/a_tl.png"], 2);
    it->DestroyParts();
}

TEST_F(PartDrawTest, FramePicturesOfAClipFileLoadedAgainComeFromTheNewFile)
{
    folder.WriteClips("q", "clip qatlidle pics/a_tl.png 64 loop 0\nframe 0 0 2 2 0 0\n");
    std::unique_ptr<KtItem> it = LoadItem("<object name='it'><part name='q'/></object>");
    KtItemPart* part = it->GetParts()[0];
    part->SetSkin("a");
    part->SetOrientation("tl", false);
    // Loads the pictures for the current skin and facing without playing anything.
    part->LoadFrameImages();
    EXPECT_EQ(world.loads, (std::map<std::string, int>{{"pics/a_tl.png", 1}}));
    // Only "qatlwalk" matches skin "a" and facing "tl", so one new picture is expected. The old
    // "qatlidle" is gone, and its count stays at 1 even when the pictures are loaded again later.
    const std::vector<uint8_t> bytes = ClipBytes("clip qbtlidle pics/b_tl.png 64 loop 0\nframe 0 0 2 2 0 0\n"
                                                 "clip qatlwalk pics/a_tl2.png 64 loop 0\nframe 0 0 2 2 0 0\n"
                                                 "clip qabrwalk pics/a_br.png 64 loop 0\nframe 0 0 2 2 0 0\n");
    ASSERT_TRUE(part->LoadClipsFromMemory(bytes.data(), bytes.size(), "again"));
    part->LoadFrameImages();
    EXPECT_EQ(world.loads, (std::map<std::string, int>{{"pics/a_tl.png", 1}, {"pics/a_tl2.png", 1}}));
    ASSERT_TRUE(part->PlayClip("walk", false));
    EXPECT_EQ(part->GetController()->GetCurrentClip()->name, "qatlwalk");
    // Given back, the pictures load again.
    part->ReleaseFrames();
    part->LoadFrameImages();
    EXPECT_EQ(world.loads, (std::map<std::string, int>{{"pics/a_tl.png", 1}, {"pics/a_tl2.png", 2}}));
    it->DestroyParts();
}

// A clip file that is not there is accepted silently, while one that cannot be read logs one error
// naming it. In both cases the part is left without a controller and the rest of the item goes on
// loading.
TEST_F(KtItemPartTest, AMissingOrMalformedClipFileLeavesThePartWithoutClips)
{
    std::vector<std::string> lines;
    // The capture writes into a local vector, so it is taken off again right after loading, before
    // the vector can go.
    SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the item loads. A stream creates no folders, so "anm" has to exist already.
    std::ofstream("anm/broken.anm", std::ios::binary) << "NOPE, not clips";
    folder.WriteClips("good", Clip("goodidle"));
    std::unique_ptr<KtItem> item =
        LoadItem("<object name='it'><part name='missing'/><part name='broken'/><part name='good'/></object>");
    SetLogCapture({});
    const std::vector<KtItemPart*>& parts = item->GetParts();
    EXPECT_EQ(parts[0]->GetController(), nullptr);
    EXPECT_EQ(parts[1]->GetController(), nullptr);
    ASSERT_NE(parts[2]->GetController(), nullptr);
    // Stops the test here if there is no line, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("broken"), std::string::npos) << lines[0];

    // The item works with the part that has clips; the others play nothing and draw nothing.
    EXPECT_TRUE(item->PlayAnimation("idle"));
    EXPECT_FALSE(parts[0]->PlayClip("idle", false));
    EXPECT_EQ(parts[0]->GetClipLength(), 0.0f);
    EXPECT_FALSE(parts[0]->PauseClip());
    EXPECT_FALSE(parts[0]->ResumeClip());
    EXPECT_EQ(parts[0]->GetDrawPosition(), (ItemPoint{0, 0}));
    item->SetVisible(true);
    // This graphics context was given no destination; a part without clips has nothing to send to
    // it.
    Kesto::Graphics g;
    parts[0]->Draw(g);
    parts[0]->ReleaseFrames();
    item->Update();
    item->DestroyParts();
}

TEST_F(KtItemPartTest, TurningReplaysAPlayingClipInTheNewFacing)
{
    // A shared value that Update uses as the length of a frame. 0.125 is exact in binary, so two
    // updates give exactly 0.25; the last line sets it back to 0 for the tests that follow.
    frameTime = 0.125f;
    folder.WriteClips("p", Clip("pstlwalk", 4, 8) + Clip("psbrwalk", 4, 8));
    std::unique_ptr<KtItem> item = LoadItem("<object name='walker'><part name='p'/></object>");
    item->SetVisible(true);
    item->SetEnabled(true);
    item->SetSkin("s", true);
    item->SetOrientation("tl", true);
    ASSERT_TRUE(item->PlayAnimation("walk"));
    item->Update();
    item->Update();
    KtItemPart* part = item->GetParts()[0];
    // The facing "br" needs another record, "psbrwalk". The part changes to it at once, loads its
    // picture and goes on from the same time instead of starting over.
    item->SetOrientation("mbr", true);
    EXPECT_EQ(part->GetController()->GetCurrentClip()->name, "psbrwalk");
    EXPECT_EQ(part->GetController()->GetTimer()->mTime, 0.25) << "the time is kept";
    EXPECT_TRUE(part->IsMirrored());
    EXPECT_EQ(world.loads["pics/psbrwalk.png"], 1);

    // A held clip is not replayed.
    item->SetPartsPaused(true);
    // Pausing the parts holds the clip. Turning then changes the mirrored flag at once, but the
    // record stays "psbrwalk" and is still the one playing after the pause.
    EXPECT_EQ(part->GetController()->GetState(), KtAnimController::kHeld);
    item->SetOrientation("tl", true);
    EXPECT_EQ(part->GetController()->GetCurrentClip()->name, "psbrwalk");
    EXPECT_FALSE(part->IsMirrored());
    item->SetPartsPaused(false);
    EXPECT_EQ(part->GetController()->GetState(), KtAnimController::kPlaying);
    item->DestroyParts();
    frameTime = 0.0f;
}

namespace {

// "pop" starts a timer on "onshow" (and so handles it); "glow" starts one on "oncreate".
const char* const kEffects = R"(<effects>
  <effect name="pop">
    <timers><timer name="in" type="usual" ftime="1" direction="forward"/></timers>
    <messages><message name="onshow" command="start" timer_id="in"/></messages>
  </effect>
  <effect name="glow">
    <timers><timer name="born" type="usual" ftime="1" direction="forward"/></timers>
    <messages><message name="oncreate" command="start" timer_id="born"/></messages>
  </effect>
</effects>)";

// Loads the effect definitions for one scope and frees them at its end, also when an ASSERT leaves
// the test early.
class EffectFile
{
public:
    EffectFile() { LoadEffectBuffer(kEffects, std::strlen(kEffects)); }
    ~EffectFile() { FreeEffectFile(); }
};

} // namespace

TEST_F(KtItemPartTest, EffectsGetTheirValueSlots)
{
    // Declared before the item, so the item and its effects are destroyed before the definitions
    // are freed.
    EffectFile effects;
    std::unique_ptr<KtItem> item =
        LoadItem("<object name='it' effect='pop'><part name='p' effect='glow' scale_point_x='5' "
                 "scale_point_y='-4' orient='mbr'/><part name='q' effect='nonesuch'/></object>");
    KtEffect* own = item->GetEffect();
    ASSERT_NE(own, nullptr);
    // The slot holds the address of the item's own list, not a copy, so the effect sees the parts
    // as they are.
    EXPECT_EQ(own->GetParam<EffectTargetList>(EffectValueSlot::kTargets), &item->GetEffectTargets());
    EXPECT_NE(own->GetParam<bool>(EffectValueSlot::kOwnerVisible), nullptr);
    // The cast gives the address of the KtIEffect base, which can differ from that of the whole
    // item.
    EXPECT_EQ(own->GetOwner(), static_cast<KtIEffect*>(item.get()));

    KtItemPart* part = item->GetParts()[0];
    KtEffect* glow = part->GetEffect();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetOwner(), static_cast<KtIEffect*>(part));
    EXPECT_EQ(glow->GetParam<EffectTargetList>(EffectValueSlot::kTargets), &part->GetEffectTargets());
    EXPECT_TRUE(glow->GetTimer(0)->IsRunning()) << "oncreate was sent";
    // The particle origin: the scale point moved to the screen centre.
    EXPECT_EQ(*glow->GetParam<int>(EffectValueSlot::kSmokeBaseX), 517);
    // The sums are 512 + 5 = 517 and 384 - 4 = 380, so the centre used is (512, 384).
    EXPECT_EQ(*glow->GetParam<int>(EffectValueSlot::kSmokeBaseY), 380);
    // The "m" of "mbr" is split off: the effect gets the facing in one slot and the mirroring in
    // another.
    EXPECT_EQ(*glow->GetParam<std::string>(EffectValueSlot::kOrientation), "br");
    EXPECT_TRUE(*glow->GetParam<bool>(EffectValueSlot::kMirrored));
    EXPECT_EQ(item->GetParts()[1]->GetEffect(), nullptr) << "an unknown name makes no effect";

    // "onshow" is the effect's to play: nothing is shown at once.
    item->Show(true);
    // Because the item's effect handles "onshow", making the item visible is left to that effect,
    // and only its timer starts.
    EXPECT_FALSE(item->IsVisible());
    EXPECT_TRUE(own->GetTimer(0)->IsRunning());

    // A part's effect runs only while the part can be seen.
    frameTime = 0.25f;
    item->SetEnabled(true);
    item->Update();
    // The part belongs to a hidden item, so its timer stands still although it is running. After
    // the item is shown, one update brings it to 0.25, not 0.5: the time spent hidden is not made
    // up.
    EXPECT_EQ(glow->GetTimer(0)->mTime, 0.0);
    EXPECT_EQ(own->GetTimer(0)->mTime, 0.25) << "the item's own effect runs while hidden";
    item->SetVisible(true);
    item->Update();
    EXPECT_EQ(glow->GetTimer(0)->mTime, 0.25);

    // Drawing hands the part's effect the graphics context.
    Kesto::Graphics g;
    part->Draw(g);
    // The slot holds the address of the context passed to Draw, so it is good only as long as that
    // context lives.
    EXPECT_EQ(glow->GetParam<Kesto::Graphics>(EffectValueSlot::kGraphics), &g);
    frameTime = 0.0f;
    item->DestroyParts();
}
