#pragma once

// The eight facings of a walker and the facing a move vector gives.

#include <string>

// The facing of a move vector (screen y downwards): "t", "tr", "r", "br", "b", "bl", "l" or "tl".
// The straight facings each cover 22.5 degrees and the diagonals 67.5; an angle exactly on a
// boundary belongs to the facing before it, clockwise from straight up. The zero vector keeps the
// current facing.
std::string FacingFromVector(float dx, float dy, const std::string& current);
