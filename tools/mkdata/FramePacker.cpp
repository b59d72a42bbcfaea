/*
 * Cuts the used cells of a sprite sheet down to their visible pixels and rebuilds them as a new
 * sheet. PackFrames first maps each frame to a piece of distinct pixels, through VisibleBox and
 * PixelsOf, then sets the pieces on shelves, copies their pixels and rewrites the frames last.
 * That order matters: until the last loop, the frames' rectangles are the addresses of the source
 * cells.
 */
#include "tools/mkdata/FramePacker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace Mkdata {

namespace {

// A rectangle whose corner counts from the corner of its cell; a w of 0 means no visible pixel.
struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
};

// The box of the pixels with any alpha inside the cell, or an empty box.
Box VisibleBox(const Picture& sheet, const AnmWriter::Frame& cell)
{
    // The bounds start inside out, so the first visible pixel sets all four, and right stays -1
    // when there is none.
    int left = cell.width, top = cell.height, right = -1, bottom = -1;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            if (sheet.At(cell.x + x, cell.y + y).a != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The size goes in front of the pixels because the bytes alone do not tell shapes apart: a 2x3 and
// a 3x2 box of one colour hold the same 24 bytes.
std::string PixelsOf(const Picture& sheet, int x0, int y0, const Box& box)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(box.w) * box.h * 4 + 8);
    bytes += std::to_string(box.w) + "x" + std::to_string(box.h) + ":";
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            const Rgba& p = sheet.At(x0 + x, y0 + y);
            bytes.push_back(static_cast<char>(p.r));
            bytes.push_back(static_cast<char>(p.g));
            bytes.push_back(static_cast<char>(p.b));
            bytes.push_back(static_cast<char>(p.a));
        }
    return bytes;
}

} // namespace

Picture PackFrames(const Picture& sheet, const std::vector<AnmWriter::Frame*>& frames)
{
    // One piece per distinct content; cells and frames map onto pieces.
    struct Piece
    {
        int sourceX = 0, sourceY = 0;
        Box box; // size only
        int x = 0, y = 0;
    };
    std::vector<Piece> pieces;
    std::map<std::string, size_t> byContent;
    // Each cell keeps its own box beside the piece number: two cells with equal pixels at
    // different places share a piece but need different draw offsets.
    std::map<std::tuple<int, int, int, int>, std::pair<size_t, Box>> byCell;
    std::vector<std::pair<size_t, Box>> placement(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const AnmWriter::Frame& cell = *frames[i];
        const auto key = std::make_tuple(cell.x, cell.y, cell.width, cell.height);
        auto found = byCell.find(key);
        if (found == byCell.end()) {
            Box box = VisibleBox(sheet, cell);
            std::string content;
            if (box.w == 0) {
                // No other key can equal this one, as those from PixelsOf begin with a digit.
                content = "empty";
                box = {0, 0, 1, 1};
            } else {
                content = PixelsOf(sheet, cell.x + box.x, cell.y + box.y, box);
            }
            auto [piece, added] = byContent.emplace(content, pieces.size());
            if (added) {
                Piece made;
                // -1 marks the transparent piece, which the copying loop skips.
                made.sourceX = content == "empty" ? -1 : cell.x + box.x;
                made.sourceY = cell.y + box.y;
                made.box = {0, 0, box.w, box.h};
                pieces.push_back(made);
            }
            found = byCell.emplace(key, std::make_pair(piece->second, box)).first;
        }
        placement[i] = found->second;
    }

    // Shelves, tallest pieces first, in a picture about as wide as it is high.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Equal heights keep the order of first use, so the same input gives the same sheet.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pieces[a].box.h > pieces[b].box.h; });
    double area = 0;
    int widest = 1;
    for (const Piece& piece : pieces) {
        area += static_cast<double>(piece.box.w + 1) * (piece.box.h + 1);
        widest = std::max(widest, piece.box.w);
    }
    // Four 10x10 pieces count 11x11 each with their gap: 484 * 1.1 is 532.4, whose root rounds up
    // to 24, so two fit on a shelf and the picture is 24 by 21.
    const int width = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area * 1.1))));
    int x = 0, y = 0, shelf = 0;
    for (size_t index : order) {
        Piece& piece = pieces[index];
        if (x + piece.box.w > width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        piece.x = x;
        piece.y = y;
        x += piece.box.w + 1;
        shelf = std::max(shelf, piece.box.h);
    }
    Picture packed(width, y + shelf);
    for (const Piece& piece : pieces) {
        if (piece.sourceX < 0)
            continue;
        for (int yy = 0; yy < piece.box.h; ++yy)
            for (int xx = 0; xx < piece.box.w; ++xx)
                packed.At(piece.x + xx, piece.y + yy) = sheet.At(piece.sourceX + xx, piece.sourceY + yy);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const Piece& piece = pieces[placement[i].first];
        const Box& box = placement[i].second;
        AnmWriter::Frame& frame = *frames[i];
        frame.x = piece.x;
        frame.y = piece.y;
        frame.width = box.w;
        frame.height = box.h;
        frame.offsetX = box.x;
        frame.offsetY = box.y;
    }
    return packed;
}

} // namespace Mkdata
