#include "game/board/MiniGameParams.h"

#include "game/shell/GameLog.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kWeightNames[kMiniGameKindCount] = {"bonus_coin", "bonus_happy", "bonus_clean",
                                                          "bonus_speed", "bonus_ice"};

// Weights at or below this sum mean "no random tokens".
constexpr float kMinWeightSum = 0.01f;

} // namespace

MiniGameParams ReadMiniGameParams(XmlNode level)
{
    MiniGameParams params;
    const XmlNode node = level ? level.child("partparams") : XmlNode();
    if (!node) {
        Log("WARNING: no 'partparams' in level: no random bonus tokens, and the conveyor stands still.");
        return params;
    }
    std::string refused;
    const auto readNonNegative = [&](const char* name, float& value) {
        if (!XmlGetAttrFloat(node, name, value))
            return;
        if (!std::isfinite(value) || value < 0.0f) {
            refused += refused.empty() ? name : std::string(", ") + name;
            value = 0.0f;
        }
    };
    float sum = 0.0f;
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        readNonNegative(kWeightNames[kind], params.weights[size_t(kind)]);
        sum += params.weights[size_t(kind)];
    }
    readNonNegative("speed", params.speed);
    if (!refused.empty())
        Log("WARNING: 'partparams': %s not a number of 0 or more; read as 0.", refused.c_str());
    if (std::isfinite(sum) && sum > kMinWeightSum) {
        for (float& weight : params.weights)
            weight /= sum;
    } else {
        params.weights.fill(0.0f);
    }
    return params;
}

int ExcludedTokenKind(int tokenCount, int lastKind, int previousKind)
{
    if (tokenCount <= 0)
        return -1;
    if (tokenCount == 1)
        return lastKind;
    return previousKind == lastKind ? lastKind : -1;
}

int PickTokenKind(const std::array<float, kMiniGameKindCount>& weights, int excluded, float r)
{
    int lastReachable = -1;
    for (int kind = 0; kind < kMiniGameKindCount; ++kind)
        if (kind != excluded && weights[size_t(kind)] > 0.0f)
            lastReachable = kind;
    // The visits go round until r is used up. Every kind but the excluded one is visited, with
    // weight or without: an r already at 0 takes the first kind visited. A round that no longer
    // lowers r (weights too small against r to change it, or none left) would go round forever;
    // then the last kind with weight takes what is left, or none when no kind has weight.
    for (;;) {
        const float before = r;
        for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
            if (kind == excluded)
                continue;
            r -= weights[size_t(kind)];
            if (r <= 0.0f)
                return kind;
        }
        if (!(r < before))
            return lastReachable;
    }
}
