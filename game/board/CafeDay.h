#pragma once

// The numbering of cafes and days. A career has 59 levels: cafe 1 holds levels 1-15 (days 1-15),
// cafe 2 levels 16-35 (days 1-20), cafe 3 levels 36-59 (days 1-24). A survival run's level is its
// cafe and its day is the current stage.

// Survival: the level. Career: levels of 100 or more give 1 below 200, 2 below 300, else 3;
// otherwise 1 up to 15, 2 up to 35, 3 above (60 to 99 also log a "WARNING: " line).
int DetectCafe(int level, bool survival);
// Survival: the stage. Career: the day within the level's cafe; 60 and above log a "WARNING: "
// line and give 1.
int DetectDay(int level, bool survival, int stage);
