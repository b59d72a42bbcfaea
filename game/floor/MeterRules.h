#pragma once

// The numeric rules of the soiling overlays and the status meters.

// The alpha of a worker table's soiling overlays at a tidiness of 0 to 100: 255 - trunc(tidiness
// x 2.55) in double precision, so 0 gives 255, 50 gives 128 and 100 gives 1 (2.55 is stored a
// hair below its value). Kept within 0..255.
int SoilingAlpha(float tidiness);

// The points (0..6) of a customer's patience meter at patience p with the green, yellow and red
// levels g, y, r: green (p >= g) shows 4 to 6 in thirds of the range above g, yellow shows 2 or 3
// (3 from halfway up), red shows 0 or 1 (1 from r up).
int CustomerMeterPoints(float p, float g, float y, float r);

// The points (0..12) of a worker's tidiness meter: tidiness / (100 / 12) rounded up.
int WorkerMeterPoints(float tidiness);
