/*
 * Checks how the generated interface and customer pictures look by measuring their pixels. One
 * test walks the interface document, works out what lies under each text and compares the two
 * colours by luminance contrast. The other cuts the first standing frames of each customer look
 * and compares mean colours and covered areas between kinds. Both collect their findings in a list
 * and assert once at the end, so a single run names all the offenders it found.
 */
#include "game/ui/AnimClipFile.h"
#include "tests/data/DataDocuments.h"
#include "tools/mkdata/PngWriter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace DataTest {
namespace {

struct Rgb
{
    double r, g, b;
};

// Relative luminance as WCAG defines it: each 0..255 channel is scaled to 0..1, made linear, then
// weighted by how bright the eye finds it. The weights add up to 1, so black gives 0 and white
// gives 1.
double Luminance(const Rgb& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double Contrast(const Rgb& a, const Rgb& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reads hexadecimal AARRGGBB and drops the alpha byte: "FFFF8000" gives 255, 128, 0. Text that
// does not start with a hexadecimal number, empty text included, makes std::stoul throw, which
// fails the calling test.
Rgb FromArgbText(const std::string& text)
{
    const unsigned long value = std::stoul(text, nullptr, 16);
    return {double((value >> 16) & 255), double((value >> 8) & 255), double(value & 255)};
}

// The mean opaque colour of a rectangle of a picture (its whole area when the rectangle is
// empty), or false when nothing there is opaque.
bool MeanColour(const fs::path& file, int x, int y, int w, int h, Rgb& mean)
{
    Mkdata::Picture picture;
    const std::string bytes = ReadFile(file);
    if (!Mkdata::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), picture))
        return false;
    if (w <= 0 || h <= 0) {
        x = y = 0;
        w = picture.width;
        h = picture.height;
    }
    double r = 0, g = 0, b = 0, n = 0;
    // The rectangle is clamped to the picture, so parts hanging over an edge are left out, and one
    // lying wholly outside ends with n at 0 and returns false.
    for (int yy = std::max(0, y); yy < std::min(picture.height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(picture.width, x + w); ++xx) {
            const Mkdata::Rgba& p = picture.At(xx, yy);
            // Pixels below half opacity are skipped, so transparent margins and faint edges do not
            // pull the mean towards colours that are hardly seen.
            if (p.a < 128)
                continue;
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    if (n == 0)
        return false;
    mean = {r / n, g / n, b / n};
    return true;
}

// The first frame of a clip (or of its first numbered variant), cut from its picture as the
// game cuts it; false when the clip or its picture is missing.
bool FirstFrame(const std::string& anm, const std::string& clip, Mkdata::Picture& frame)
{
    const std::string bytes = ReadFile(GeneratedFile("anm\\" + anm + ".anm"));
    KtAnimClipFile file;
    std::string error;
    if (!ParseAnimClipFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, error))
        return false;
    for (const KtAnimClip& found : file.clips) {
        // The first clip in file order that matches and has frames wins, whether it carries the
        // plain name or the "01" suffix. A match without frames is passed over and the search goes
        // on.
        if ((found.name != clip && found.name != clip + "01") || found.track.frames.empty())
            continue;
        std::string image = found.imageFile;
        if (image.find('.') == std::string::npos)
            image += ".png";
        const std::string png = ReadFile(GeneratedFile(image));
        Mkdata::Picture sheet;
        if (!Mkdata::DecodePng(std::vector<uint8_t>(png.begin(), png.end()), sheet))
            return false;
        const KtAnimFrame& cut = found.track.frames[0];
        // The cut must end inside the sheet before the copy below indexes it; a sheet smaller than
        // the clip's coordinates imply counts as a missing picture.
        if (cut.srcX < 0 || cut.srcY < 0 || cut.srcX + cut.width > sheet.width ||
            cut.srcY + cut.height > sheet.height)
            return false;
        frame = Mkdata::Picture(cut.width, cut.height);
        for (int y = 0; y < cut.height; ++y)
            for (int x = 0; x < cut.width; ++x)
                frame.At(x, y) = sheet.At(cut.srcX + x, cut.srcY + y);
        return true;
    }
    return false;
}

// Every text of the interface reaches a contrast of 4.5:1 with what lies under it: its own
// picture (buttons), the picture of the dialog it sits on, or, for an outlined font, its dark
// outline.
TEST(DataLook, InterfaceTextsStandOutFromWhatLiesBeneath)
{
    const Documents docs;
    std::map<std::string, std::string> textureFiles;
    for (pugi::xml_node entry : docs.ui.child("root").children("texture"))
        textureFiles[entry.attribute("id").value()] = entry.attribute("file").value();
    // Marks image fonts whose face file contains the word "Stroke" in UTF-16LE. The explicit
    // length of 12 is needed because the literal holds zero bytes; without it the string would
    // stop after "S" and match almost anything.
    std::map<std::string, bool> outlined;
    for (pugi::xml_node entry : docs.ui.child("root").children("font"))
        if (std::string(entry.attribute("type").value()) == "Image")
            outlined[entry.attribute("name").value()] =
                ReadFile(GeneratedFile(entry.attribute("face").value()))
                    .find(std::string("S\0t\0r\0o\0k\0e\0", 12)) != std::string::npos;

    std::vector<std::string> low;
    int checked = 0;
    // A std::function rather than auto, so that the lambda can call itself for nested dialogs. The
    // backdrop is the picture file inherited from the enclosing dialog, empty when there is none.
    std::function<void(pugi::xml_node, const std::string&)> walk = [&](pugi::xml_node dialog,
                                                                       const std::string& backdrop) {
        for (pugi::xml_node element : dialog.children("element")) {
            const std::string name = element.attribute("name").value();
            std::string own = backdrop;
            if (pugi::xml_node texture = element.find_child_by_attribute("texture", "id", "normal"))
                own = textureFiles[texture.attribute("texture").value()];
            const pugi::xml_node attr = element.find_child_by_attribute("textattr", "id", "normal");
            if (attr) {
                const Rgb colour = FromArgbText(attr.attribute("color").value());
                const std::string font = attr.attribute("font").value();
                // Stays black for an outlined font, so its text is measured against a black
                // outline and no picture is read.
                Rgb under{0, 0, 0};
                bool known = outlined[font];
                if (!known && !own.empty()) {
                    // With a picture of its own the element passes a zero rectangle, which makes
                    // MeanColour average that whole picture. Otherwise the element's x, y, width
                    // and height select the patch of the backdrop it covers.
                    const bool ownPicture = own != backdrop;
                    known = MeanColour(GeneratedFile(own), ownPicture ? 0 : element.attribute("x").as_int(),
                                       ownPicture ? 0 : element.attribute("y").as_int(),
                                       ownPicture ? 0 : element.attribute("width").as_int(),
                                       ownPicture ? 0 : element.attribute("height").as_int(), under);
                }
                // Texts with no known background are left out of the count instead of being
                // reported.
                if (known) {
                    ++checked;
                    const double ratio = Contrast(colour, under);
                    if (ratio < 4.5)
                        low.push_back(name + ": " + std::to_string(ratio));
                }
            }
            if (std::string(element.attribute("type").value()) == "ktdialog")
                walk(element, own);
        }
    };
    for (pugi::xml_node dialog : docs.ui.child("root").children("element")) {
        std::string backdrop;
        if (pugi::xml_node texture = dialog.find_child_by_attribute("texture", "id", "normal"))
            backdrop = textureFiles[texture.attribute("texture").value()];
        walk(dialog, backdrop);
    }
    // Guards against passing emptily: if no text could be measured, the list of low contrasts
    // would be empty too.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(low.empty()) << ::testing::PrintToString(low);
}

// The customers' kinds are told apart at a glance: every look of one kind differs from every look
// of another in its dominant colour (the upper body, where the clothes are), the VIP included,
// and the three kinds differ in their silhouettes (the area the standing figure covers).
TEST(DataLook, CustomerKindsDifferInColourAndShape)
{
    const Documents docs;
    struct Look
    {
        std::string skin, kind;
        Rgb colour{0, 0, 0};
        int area = 0;
    };
    std::vector<Look> looks;
    std::vector<std::string> faults;
    for (pugi::xml_node client : docs.cfg.child("root").child("clients").children("client")) {
        Look look;
        look.skin = client.attribute("name").value();
        // The kind is the name up to its first digit, so "vip1" gives "vip"; a name without digits
        // is its own kind, as substr then takes the whole string.
        look.kind = look.skin.substr(0, look.skin.find_first_of("0123456789"));
        Mkdata::Picture upper;
        if (!FirstFrame("client_stand_up", "client_stand_up" + look.skin + "tlidle_green", upper)) {
            faults.push_back(look.skin + ": no upper body picture");
        } else {
            double r = 0, g = 0, b = 0, n = 0;
            for (const Mkdata::Rgba& p : upper.pixels)
                if (p.a >= 128) {
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    ++n;
                }
            if (n > 0)
                look.colour = {r / n, g / n, b / n};
        }
        // The area is the sum over the three separately drawn body parts. A missing part is
        // reported and adds nothing, so the size comparison below may then report that look as
        // well.
        for (const char* part : {"down", "up", "head"}) {
            const std::string anm = std::string("client_stand_") + part;
            Mkdata::Picture frame;
            if (!FirstFrame(anm, anm + look.skin + "tlidle_green", frame)) {
                faults.push_back(look.skin + ": no " + part + " picture");
                continue;
            }
            for (const Mkdata::Rgba& p : frame.pixels)
                look.area += p.a >= 128;
        }
        looks.push_back(look);
    }
    // Starting j after i visits each pair once and never compares a look with itself.
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const Look& a = looks[i];
            const Look& b = looks[j];
            if (a.kind == b.kind)
                continue;
            // Straight-line distance in RGB, from 0 to about 441. Means of (200, 80, 60) and (160,
            // 80, 90) lie 50 apart and are reported as alike.
            const double distance =
                std::sqrt(std::pow(a.colour.r - b.colour.r, 2) + std::pow(a.colour.g - b.colour.g, 2) +
                          std::pow(a.colour.b - b.colour.b, 2));
            if (distance < 60)
                faults.push_back(a.skin + " and " + b.skin + " dress alike (" + std::to_string(distance) +
                                 ")");
            // The difference is taken relative to the larger area: 1000 against 930 differs by 70,
            // under the limit of 80, and is a fault, while 1000 against 900 passes. VIP looks are
            // held to the colour rule only.
            if (a.kind != "vip" && b.kind != "vip" &&
                std::abs(a.area - b.area) < 0.08 * std::max(a.area, b.area))
                faults.push_back(a.skin + " and " + b.skin + " have one build (" + std::to_string(a.area) +
                                 ", " + std::to_string(b.area) + ")");
        }
    EXPECT_GE(looks.size(), 7u);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

} // namespace
} // namespace DataTest
