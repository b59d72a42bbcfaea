#pragma once

// The tutorial's scripts: program data, built once and never changed. The main script guides
// the first career level; the bonus lessons each show one hint the first time a chain of that
// kind is collected and hold the game until the hint's button is pressed.

#include "game/board/TutorialScript.h"

// The first career level's script: 50 rules and the six forced rush tokens.
const TutorialScript& MainTutorialScript();
// The lesson of a mini-game kind (0 coin, 1 happy, 3 speed, 4 ice); the clean kind (2) and any
// other number give an empty script, which never starts.
const TutorialScript& BonusTutorialScript(int kind);
