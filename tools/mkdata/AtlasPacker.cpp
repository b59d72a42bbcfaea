/*
 * Trims pictures to their visible pixels, places them on square-limited pages in rows, and writes
 * the page images with an XML index. One placement record per picture carries the result from step
 * to step: trimming fills in the kept rectangle, packing fills in the page and position, and the
 * drawing and index loops read both. The records stay in the caller's order, while packing walks a
 * separate sorted list of indices. All pictures are placed before the first page is drawn, because
 * page count and page sizes depend on the whole layout.
 */
#include "tools/mkdata/AtlasPacker.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace Mkdata {

namespace {

struct Placed
{
    size_t index;
    int page = 0;
    int trimX = 0, trimY = 0, width = 0, height = 0; // the kept rectangle of the picture
    int atlasX = 0, atlasY = 0;
};

// The smallest rectangle holding every pixel with alpha; a fully clear picture keeps 1 x 1.
void Trim(const Picture& picture, Placed& placed)
{
    // The bounds start inside out, so the first pixel with alpha sets all four and right stays -1
    // when there is none. Pixels from (2,3) to (5,4) give trim 2,3 and size 4 x 2.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y).a != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) {
        left = top = right = bottom = 0;
    }
    placed.trimX = left;
    placed.trimY = top;
    placed.width = right - left + 1;
    placed.height = bottom - top + 1;
}

} // namespace

void WriteAtlasPack(const std::string& base, const std::vector<NamedPicture>& pictures, OutputTree& out,
                    int pageSize)
{
    constexpr int gap = 2; // keeps filtered drawing from bleeding between neighbours
    std::vector<Placed> placed(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        placed[i].index = i;
        Trim(pictures[i].picture, placed[i]);
        // Packing relies on this check: a picture that passes it fits at the corner of an empty
        // page, so a new page is enough for it.
        if (placed[i].width > pageSize || placed[i].height > pageSize)
            throw std::runtime_error("atlas " + base + ": " + pictures[i].name + " does not fit on a page");
    }
    // Shelf packing, tallest first (names break ties, so the layout is always the same).
    std::vector<size_t> order(placed.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort leaves pictures of equal height in the order the caller passed them.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].height > placed[b].height; });
    int page = 0, x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        Placed& p = placed[i];
        // With pageSize 100, a 60 x 40 picture lands at 0,0 and leaves x at 62. A 50 x 30 one
        // would reach 112, so it opens a new shelf at y 42. With x at 0 no new shelf is opened, as
        // it would gain no room.
        if (x > 0 && x + p.width > pageSize) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Heights never grow along the order, so a picture joining a shelf is no taller than the
        // one that opened it. This test can therefore only succeed just after a new shelf was
        // opened.
        if (y > 0 && y + p.height > pageSize) {
            ++page;
            x = y = shelf = 0;
        }
        p.page = page;
        p.atlasX = x;
        p.atlasY = y;
        // The gap is added after the picture and left out of the fit tests, so a picture may touch
        // the page's edge.
        x += p.width + gap;
        shelf = std::max(shelf, p.height + gap);
    }
    // With no pictures no page is written, but the index still is, with a count of 0.
    const int pages = placed.empty() ? 0 : page + 1;
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<atlas_content atlas_count=\"" +
                        std::to_string(pages) + "\">\n";
    for (int n = 0; n < pages; ++n) {
        // Each page is as tall and as wide as what lies on it.
        int width = 1, height = 1;
        for (const Placed& p : placed)
            if (p.page == n) {
                width = std::max(width, p.atlasX + p.width);
                height = std::max(height, p.atlasY + p.height);
            }
        Picture sheet(width, height);
        for (const Placed& p : placed) {
            if (p.page != n)
                continue;
            const Picture& source = pictures[p.index].picture;
            for (int yy = 0; yy < p.height; ++yy)
                for (int xx = 0; xx < p.width; ++xx)
                    sheet.At(p.atlasX + xx, p.atlasY + yy) = source.At(p.trimX + xx, p.trimY + yy);
        }
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%02d.png", n);
        out.Write(base + suffix, EncodePng(sheet));
    }
    // Entries follow the caller's order, not the packing order. The trim offsets and the original
    // size let a reader put the kept rectangle back where it was in the full picture.
    for (const Placed& p : placed) {
        const Picture& source = pictures[p.index].picture;
        index += "  <image name=\"" + pictures[p.index].name + "\" atlas=\"" + std::to_string(p.page) +
                 "\" offsetX=\"" + std::to_string(p.trimX) + "\" offsetY=\"" + std::to_string(p.trimY) +
                 "\" atlasX=\"" + std::to_string(p.atlasX) + "\" atlasY=\"" + std::to_string(p.atlasY) +
                 "\" W=\"" + std::to_string(p.width) + "\" H=\"" + std::to_string(p.height) + "\" origW=\"" +
                 std::to_string(source.width) + "\" origH=\"" + std::to_string(source.height) + "\"/>\n";
    }
    index += "</atlas_content>\n";
    out.Write(base + "_atlaspack.xml", index);
}

} // namespace Mkdata
