#include "engine/widgets/DrawnPieces.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Kesto {

namespace {

using PieceKey = std::pair<const void*, int>;

// The key of each piece with the number of times the same object came before it.
std::vector<PieceKey> KeysOf(const std::vector<DrawnPieces::Piece>& pieces)
{
    std::map<const void*, int> seen;
    std::vector<PieceKey> keys;
    keys.reserve(pieces.size());
    for (const DrawnPieces::Piece& piece : pieces) {
        keys.emplace_back(piece.key, seen[piece.key]++);
    }
    return keys;
}

// Marks the members of one longest increasing run (not necessarily contiguous) of values.
std::vector<bool> LongestIncreasing(const std::vector<size_t>& values)
{
    std::vector<size_t> tails;     // index into values of the smallest tail of each length
    std::vector<size_t> previous(values.size(), SIZE_MAX);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](size_t tail, size_t value) { return values[tail] < value; });
        if (at != tails.begin()) {
            previous[i] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    std::vector<bool> member(values.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i]) {
        member[i] = true;
    }
    return member;
}

} // namespace

std::vector<IntRect> DrawnPieces::Update(std::vector<Piece> now)
{
    std::vector<IntRect> areas;
    auto add = [&areas](const IntRect& rect) {
        if (!rect.IsEmpty()) {
            areas.push_back(rect);
        }
    };
    if (!mKnown) {
        mPieces.swap(now);
        mKnown = true;
        return areas;
    }
    const bool sameOrder = now.size() == mPieces.size() &&
                           std::equal(now.begin(), now.end(), mPieces.begin(),
                                      [](const Piece& a, const Piece& b) { return a.key == b.key; });
    if (sameOrder) {
        // The usual case: the same pieces in the same order, some drawn differently.
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i].hash != mPieces[i].hash || now[i].rect != mPieces[i].rect) {
                add(mPieces[i].rect);
                add(now[i].rect);
            }
        }
        mPieces.swap(now);
        return areas;
    }
    const std::vector<PieceKey> oldKeys = KeysOf(mPieces);
    const std::vector<PieceKey> newKeys = KeysOf(now);
    std::map<PieceKey, size_t> oldAt;
    for (size_t i = 0; i < oldKeys.size(); ++i) {
        oldAt.emplace(oldKeys[i], i);
    }
    std::vector<bool> oldMatched(mPieces.size(), false);
    // The pieces found in both drawings, in the new order, with where they were before.
    std::vector<size_t> newIndex;
    std::vector<size_t> oldIndex;
    for (size_t i = 0; i < now.size(); ++i) {
        const auto found = oldAt.find(newKeys[i]);
        if (found == oldAt.end()) {
            add(now[i].rect);
            continue;
        }
        const size_t j = found->second;
        oldMatched[j] = true;
        if (now[i].hash != mPieces[j].hash || now[i].rect != mPieces[j].rect) {
            add(mPieces[j].rect);
            add(now[i].rect);
        }
        newIndex.push_back(i);
        oldIndex.push_back(j);
    }
    for (size_t j = 0; j < mPieces.size(); ++j) {
        if (!oldMatched[j]) {
            add(mPieces[j].rect);
        }
    }
    // A piece outside the longest run that kept its order moved against some other piece.
    const std::vector<bool> kept = LongestIncreasing(oldIndex);
    for (size_t k = 0; k < kept.size(); ++k) {
        if (!kept[k]) {
            add(mPieces[oldIndex[k]].rect);
            add(now[newIndex[k]].rect);
        }
    }
    mPieces.swap(now);
    return areas;
}

} // namespace Kesto
