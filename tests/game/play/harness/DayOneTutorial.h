#pragma once
// The first career day's tutorial script played by the tutorial player, in two halves: the
// lessons up to the rush, and the rush to the script's end. Each half checks the rules it passes
// with gtest assertions; call them inside ASSERT_NO_FATAL_FAILURE.

#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/TutorialBot.h"

namespace PlayTest {

// From rule 1 to rule 13: the first customer ordered, cooked for and served, and the button of
// the note that praises it pressed; the wash stand's lesson waits for her click.
void PlayDayOneFirstCustomer(TutorialBot& bot);
// From rule 15 to rule 23: the second customer arrived (15) is served the salad and the soup
// (the player clicks him, the two cooks' tables and him again), the two notes that follow are
// read and the arrivals are let in.
void PlayDayOneSecondCustomer(TutorialBot& bot);
// From rule 1 to rule 34: the first customer ordered, cooked for and served, the wash stand and
// the cook cleaned, the second customer's two dishes brought, five customers let in one at a
// time, the rush explained.
void PlayDayOneUpToTheRush(TutorialBot& bot);
// From rule 34 to the script's end: the rush's clicks, the released happy token clicked away
// into a clean chain, the last two hint buttons.
void PlayDayOneRushToTheEnd(PlayHarness& play, TutorialBot& bot);

} // namespace PlayTest
