#pragma once

// The game's random numbers: the classic runtime generator (x = x * 214013 + 2531011, output
// bits 16..30 of x, so 0..32767), which the game's helpers divide by 32767. Seeded once with the
// time at start-up (with a demo's seed while recording or playing one); tests seed it to replay a
// sequence.
//
// Two generators of that kind run side by side, each with its own state. Game logic draws from the
// game's; presentation (the random music track order, particles) draws from the presentation one.
// How many presentation numbers a session takes depends on things a replay cannot pin down (how
// many updates a load lasts, which screens were drawn), so those draws must never step the
// generator that the customers, orders and arrivals come from.

#include <cstdint>

// Restarts the sequence; the generator starts as if seeded with 1.
void SeedGameRandom(uint32_t seed);
// The next value, 0..32767.
int NextGameRandom();

// Seeds both generators with the one value, so a run is reproducible from a single seed while
// neither generator ever steps the other.
void SeedGameAndPresentationRandom(uint32_t seed);

// The presentation generator: same kind, its own state; also starts as if seeded with 1.
void SeedPresentationRandom(uint32_t seed);
// The next presentation value, 0..32767.
int NextPresentationRandom();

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
