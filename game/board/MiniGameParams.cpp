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
    if (lastReachable < 0)
        return -1;
    // The visits go round until r is used up; with normalised weights that takes at most a few
    // rounds. Weights that are tiny against r would take very many: after a bounded number of
    // rounds the last kind with weight takes what is left.
    constexpr int kMaxRounds = 64;
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
            // A kind without weight is never chosen, not even by an r of exactly 0.
            if (kind == excluded || weights[size_t(kind)] <= 0.0f)
                continue;
            r -= weights[size_t(kind)];
            if (r <= 0.0f)
                return kind;
        }
    }
    return lastReachable;
}
