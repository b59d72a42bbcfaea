/*
 * Measures the equal-kind runs that touch an inner token on either side, passing over tokens that
 * cannot be clicked; the leftmost hit wins unless a coin chain turns up later.
 */
#include "tests/game/play/harness/ChainTokens.h"

#include "game/board/ChainBonus.h"
#include "game/board/KtMiniGame.h"
#include "game/ui/KtButton.h"

namespace PlayTest {

int TokenThatMakesAChain(const KtMiniGame& miniGame, int skipKind)
{
    const std::vector<KtMiniGame::ConveyorToken>& conveyor = miniGame.GetConveyor();
    int best = 0;
    int bestKind = -1;
    for (size_t i = 1; i + 1 < conveyor.size(); ++i) {
        const int kind = conveyor[i - 1].kind;
        if (kind == skipKind || conveyor[i + 1].kind != kind || conveyor[i].kind == kind || !conveyor[i].button ||
            conveyor[i].button->mDisabled)
            continue;
        // Kinds 0 2 2 1 2 0 at i = 3 give 2 on the left and 1 on the right, so run is 3 and the
        // result 4.
        int run = 0;
        for (size_t j = i; j-- > 0 && conveyor[j].kind == kind;)
            ++run;
        for (size_t j = i + 1; j < conveyor.size() && conveyor[j].kind == kind; ++j)
            ++run;
        if (run < 3)
            continue;
        if (best == 0 || (kind == kMiniGameCoin && bestKind != kMiniGameCoin)) {
            best = static_cast<int>(i) + 1;
            bestKind = kind;
        }
    }
    return best;
}

} // namespace PlayTest
