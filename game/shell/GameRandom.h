#pragma once

// The game's random numbers: the classic runtime generator (x = x * 214013 + 2531011, output
// bits 16..30 of x, so 0..32767), which the game's helpers divide by 32767. Seeded once with the
// time at start-up (with a demo's seed while recording or playing one); tests seed it to replay a
// sequence. It is the one generator of the game: customers, orders and arrivals draw from it as
// the particles and the music's random track order do, so a replay stays in step only when it
// runs the same updates (a demo pins the end of every load to its update).

#include <cstdint>

// Restarts the sequence; the generator starts as if seeded with 1.
void SeedGameRandom(uint32_t seed);
// The next value, 0..32767.
int NextGameRandom();

// a + (b - a) * (r / 32767): both ends reachable.
float RandFloat(float a, float b);
// A value in [a, b], both ends reachable. For b - a of 1 the halves of the generator's range pick
// a or b; otherwise a + r mod (b - a + 1). b = a - 1 (an empty range) gives a.
int RandInt(int a, int b);

// The seed that a reseed "with the time" takes (a survival level's arrivals). The application
// sets it once from the clock at start-up; the play harness sets it to replay a run. Each take
// hands out the current seed and steps the source on, so consecutive runs differ while the
// whole sequence stays reproducible from the one value set.
void SetTimeSeed(uint32_t seed);
uint32_t TakeTimeSeed();
