/*
 * Builds an HTML page about a set of images in a string, writing picture files along the way and
 * the page itself last. A first pass works out each image's memory figures and the grand total,
 * which the page shows above its table. A second pass goes through the images from largest to
 * smallest, adds a table row and the column totals, then fetches the pixels and hands them to the
 * PNG and JPEG writers. The image descriptions carry no pixels, so these come from the caller's
 * reader one image at a time.
 */
#include "engine/diag/ImageDump.h"

#include "engine/core/FileUtils.h"
#include "engine/core/StringUtils.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace Kesto {
namespace {

constexpr int kThumbSize = 64;

std::string Figure(int64_t value)
{
    return NarrowString(CommaSeparate(static_cast<int32_t>(value)));
}

// Names come from file paths: they are shown as text, never read as markup.
std::string EscapeHtml(const std::string& text)
{
    // Each character is looked at once, so the ampersand of an inserted entity is not escaped
    // again: a<b becomes a&lt;b.
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The content goes into the page as markup, so outside text must pass through EscapeHtml first.
// Empty content becomes a non-breaking space because some browsers draw no border around an empty
// cell.
std::string Cell(const std::string& content)
{
    return "<TD>" + (content.empty() ? std::string("&nbsp;") : content) + "</TD>\n";
}

// A zero figure leaves the cell blank, without its label.
std::string FigureCell(const char* label, int64_t value)
{
    return Cell(value != 0 ? std::string(label) + "<BR>" + Figure(value) : "");
}

// Column totals of the page, in its column order.
struct ColumnTotals
{
    // Summed in the first pass, before any row exists; the per-kind figures below are summed while
    // the rows are written.
    int64_t total = 0;
    ImageMemoryFigures figures;
};

} // namespace

// The figures follow from the flags and the size, except the texture's, which the caller supplies.
// A 100 x 50 image with bits and a palette gives 20000 + 6024 = 26024 bytes.
ImageMemoryFigures ComputeImageFigures(const DumpImageInfo& image)
{
    // Widened before multiplying, so that large dimensions do not overflow int.
    const int64_t n = int64_t(image.width) * int64_t(image.height);
    ImageMemoryFigures figures;
    if (image.hasBits)
        figures.bits = 4 * n;
    if (image.hasPalette)
        figures.palettized = n + 1024;
    if (image.hasSurface)
        figures.surface = 4 * n;
    if (image.hasTexture)
        figures.texture = image.textureBytes;
    // With a palette this figure is a fixed 1024 and does not grow with the image.
    if (image.hasNativeData)
        figures.nativeAlpha = image.hasPalette ? 1024 : 4 * n;
    if (image.hasRunLengthAlpha)
        figures.runLengthAlpha = n;
    if (image.hasRunLengthAdditive)
        figures.runLengthAdditive = n;
    return figures;
}

const char* TextureFormatName(int code)
{
    switch (code) {
    case 1:
        return "A8R8G8B8";
    case 2:
        return "A4R4G4B4";
    case 4:
        return "R5G6B5";
    case 8:
        return "Palette8";
    default:
        return "";
    }
}

// Needs a positive width and height and at least width * height pixels; WriteImageDump checks both
// before calling.
std::vector<uint32_t> MakeThumbnail(const uint32_t* pixels, int width, int height)
{
    std::vector<uint32_t> thumb(size_t(kThumbSize) * kThumbSize);
    for (int y = 0; y < kThumbSize; ++y) {
        // Samples at the middle of each thumbnail row. The cast truncates the product before the
        // integer division: for height 100, row 0 gives 50 / 64 = 0 and row 63 gives 6350 / 64 =
        // 99, so the index stays below height.
        const int row = static_cast<int>((y + 0.5) * height) / kThumbSize;
        for (int x = 0; x < kThumbSize; ++x) {
            const int column = static_cast<int>((x + 0.5) * width) / kThumbSize;
            thumb[size_t(y) * kThumbSize + size_t(x)] = pixels[size_t(row) * size_t(width) + size_t(column)];
        }
    }
    return thumb;
}

std::string DumpTimeText(std::time_t now)
{
    char text[64] = {};
    const std::tm* local = std::localtime(&now);
    // Either failure gives an empty text, and the page then simply has no time in its title.
    if (local == nullptr || std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", local) == 0)
        return "";
    return text;
}

bool WriteImageDump(const std::string& appDataFolder, const std::vector<DumpImageInfo>& images,
                    const DumpPixelReader& readPixels, const ImageDumpWriters& writers, std::time_t now)
{
    // The suffix is appended as is, so the folder lies inside appDataFolder only if that path ends
    // in a separator.
    const std::string folder = appDataFolder + "_dump";
    const std::string nativeFolder = Platform::NativePath(folder);
    // Emptying the folder first keeps pictures of an earlier, longer dump from staying beside the
    // new page.
    DeleteTree(folder);
    // The application-data folder itself may not exist yet.
    MakeDirectories(folder);
    // This one check covers the outcome of the calls above, whose results are not looked at.
    if (!Platform::IsDirectory(nativeFolder)) {
        std::fprintf(stderr, "WARNING: cannot create the image dump folder %s\n", nativeFolder.c_str());
        return false;
    }
    const std::string prefix = nativeFolder + "/";

    std::vector<ImageMemoryFigures> figures;
    figures.reserve(images.size());
    ColumnTotals totals;
    for (const DumpImageInfo& image : images) {
        figures.push_back(ComputeImageFigures(image));
        totals.total += figures.back().Total();
    }
    // Sorts indices instead of the images, because readPixels expects positions in the caller's
    // order. The stable sort keeps images of equal size in that order.
    std::vector<size_t> order(images.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return figures[a].Total() > figures[b].Total(); });

    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" + DumpTimeText(now) + "\n" +
                       "</B></FONT><BR>\n";
    page += "Total Image Allocation: " + Figure(totals.total) + " bytes<BR>" +
            "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";

    std::vector<uint32_t> pixels;
    for (size_t k = 0; k < order.size(); ++k) {
        const DumpImageInfo& image = images[order[k]];
        const ImageMemoryFigures& f = figures[order[k]];
        // Files are numbered by rank, so img0000.png belongs to the largest image. The width of
        // four is a minimum: rank 10000 gives img10000.png.
        const std::string pngName = FormatString("img%04d.png", static_cast<int>(k));
        const std::string thumbName = FormatString("thumb%04d.jpg", static_cast<int>(k));

        page += "<TR>\n";
        page += "<TD><A HREF=" + pngName + "><IMG SRC=" + thumbName + " WIDTH=64 HEIGHT=64></A></TD>\n";
        page += "<TD ALIGN=RIGHT>" +
                FormatString("%d x %d<BR>%s bytes", image.width, image.height, Figure(f.Total()).c_str()) +
                "</TD>\n";
        page += FigureCell("mBits", f.bits);
        page += FigureCell("Palletized", f.palettized);
        page += FigureCell("DDSurface", f.surface);
        // Depends on the flag and not on the figure, so a texture of zero bytes still shows its
        // format.
        page += Cell(image.hasTexture ? std::string("Texture<BR>") + TextureFormatName(image.textureFormat) +
                                            "<BR>" + Figure(f.texture)
                                      : "");
        page += Cell(image.isVolatile ? "Volatile" : "");
        page += Cell(image.forced ? "Forced" : "");
        page += Cell(image.hasAlpha ? "HasAlpha" : "");
        page += Cell(image.hasTrans ? "HasTrans" : "");
        page += FigureCell("NativeAlpha", f.nativeAlpha);
        page += FigureCell("RLAlpha", f.runLengthAlpha);
        page += FigureCell("RLAdditive", f.runLengthAdditive);
        page += Cell(EscapeHtml(image.name));
        page += "</TR>\n";

        totals.figures.bits += f.bits;
        totals.figures.palettized += f.palettized;
        totals.figures.surface += f.surface;
        totals.figures.texture += f.texture;
        totals.figures.nativeAlpha += f.nativeAlpha;
        totals.figures.runLengthAlpha += f.runLengthAlpha;
        totals.figures.runLengthAdditive += f.runLengthAdditive;

        // An empty image, or one whose pixels cannot be read, keeps its row but has no files.
        if (image.width <= 0 || image.height <= 0)
            continue;
        // The buffer is reused between images; clearing it keeps the previous image's pixels from
        // passing the size check.
        pixels.clear();
        if (!readPixels(order[k], pixels) || pixels.size() < size_t(image.width) * size_t(image.height))
            continue;
        const std::vector<uint32_t> thumb = MakeThumbnail(pixels.data(), image.width, image.height);
        writers.jpeg(prefix + thumbName, kThumbSize, kThumbSize, thumb.data());
        writers.png(prefix + pngName, image.width, image.height, pixels.data());
    }

    // Must match the image rows cell for cell: the label stands under the thumbnails and the grand
    // total under the sizes.
    page += "<TR>\n<TD>Totals</TD>\n";
    for (int64_t value : {totals.total, totals.figures.bits, totals.figures.palettized,
                          totals.figures.surface, totals.figures.texture})
        page += "<TD>" + Figure(value) + "</TD>\n";
    // Blanks under the four flag columns: Volatile, Forced, HasAlpha and HasTrans.
    for (int i = 0; i < 4; ++i)
        page += "<TD>&nbsp;</TD>\n";
    for (int64_t value :
         {totals.figures.nativeAlpha, totals.figures.runLengthAlpha, totals.figures.runLengthAdditive})
        page += "<TD>" + Figure(value) + "</TD>\n";
    page += "<TD>&nbsp;</TD>\n</TR>\n";
    page += "</TABLE></CENTER></BODY></HTML>\n";

    // A page that cannot be written is only warned about; the result stays true because the folder
    // was made.
    std::FILE* file = std::fopen((prefix + "imagelist.html").c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "WARNING: cannot write %simagelist.html\n", prefix.c_str());
        return true;
    }
    std::fwrite(page.data(), 1, page.size(), file);
    std::fclose(file);
    return true;
}

} // namespace Kesto
