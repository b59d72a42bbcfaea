#pragma once
// Which conveyor token to click away for a chain, as a player who looks at the belt picks it.

class KtMiniGame;

namespace PlayTest {

// A conveyor token whose going would join the runs on either side of it into a chain (three or
// more of one kind), coins first; 0 when there is none. A run of `skipKind` (-1: none) is not
// joined. 1-based.
int TokenThatMakesAChain(const KtMiniGame& miniGame, int skipKind = -1);

} // namespace PlayTest
