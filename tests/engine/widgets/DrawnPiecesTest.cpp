#include "engine/widgets/DrawnPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// Pieces a..f, each with its own rectangle; a drawing is a string of piece names in drawing
// order, a capital letter drawing its piece differently (another hash, same rectangle), a '+'
// after a name moving its rectangle.
const char kNames[] = "abcdef";
int PieceKeys[6];

DrawnPieces::Piece PieceOf(char name, bool moved)
{
    const int i = int(std::string(kNames).find(char(std::tolower(name))));
    DrawnPieces::Piece piece;
    piece.key = &PieceKeys[i];
    piece.hash = std::isupper(name) ? 2 : 1;
    piece.rect = IntRect(i * 100 + (moved ? 7 : 0), 0, 10, 10);
    return piece;
}

std::vector<DrawnPieces::Piece> Drawing(const std::string& text)
{
    std::vector<DrawnPieces::Piece> pieces;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool moved = i + 1 < text.size() && text[i + 1] == '+';
        pieces.push_back(PieceOf(text[i], moved));
        if (moved) {
            ++i;
        }
    }
    return pieces;
}

// The x of each area's left edge, sorted, duplicates dropped.
std::vector<int> Lefts(const std::vector<IntRect>& areas)
{
    std::vector<int> lefts;
    for (const IntRect& area : areas) {
        lefts.push_back(area.mX);
    }
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    return lefts;
}

TEST(DrawnPieces, NamesWhereChangedAddedVanishedAndReorderedPiecesWereAndAre)
{
    struct Case
    {
        const char* before;
        const char* now;
        std::vector<int> areas;
    };
    const Case cases[] = {
        {"abcde", "abcde", {}},
        {"abcde", "abCde", {200}},
        {"abcde", "abc+de", {200, 207}},
        {"abcde", "abcdef", {500}},
        {"abcdef", "abdef", {200}},
        // One piece moved in the order: only its rectangle can change.
        {"abcdef", "aebcdf", {400}},
        {"abcdef", "bcdefa", {0}},
        {"abcde", "edcba", {100, 200, 300, 400}},
        // Changed and moved in the order at once, with a new piece.
        {"abcd", "dfaB+c", {100, 107, 300, 500}},
        // The same piece drawn twice: its turns are told apart.
        {"abca", "abca", {}},
        {"abca", "abcA", {0}},
        {"abca", "abc", {0}},
    };
    for (const Case& c : cases) {
        DrawnPieces pieces;
        EXPECT_TRUE(pieces.Update(Drawing(c.before)).empty());
        EXPECT_TRUE(pieces.Known());
        EXPECT_EQ(Lefts(pieces.Update(Drawing(c.now))), c.areas) << c.before << " -> " << c.now;
        EXPECT_TRUE(pieces.Update(Drawing(c.now)).empty()) << c.now << " again";
    }
}

} // namespace
} // namespace Kesto
