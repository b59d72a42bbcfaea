#pragma once
// Numbered screenshots: "_screenshots/imageN.png" below the application-data folder, N one
// above the highest number already there, so deleting old shots never makes a new one
// overwrite a newer one.
#include "engine/diag/DiagImageWriter.h"

#include <cstdint>
#include <string>

namespace Kesto {

// The highest N of the "imageN.png" files in the folder (0 when none, or the folder cannot be
// read). Names that do not begin with "image" and a number are ignored, and so are numbers
// below 1.
int HighestScreenshotNumber(const std::string& nativeFolder);

// Writes the frame (width x height ARGB words; the top byte is ignored, the file is opaque)
// as the next numbered file in appDataFolder + "_screenshots". The path written, or "" after
// one "WARNING: " line when the folder or the file cannot be written.
std::string WriteScreenshot(const std::string& appDataFolder, int width, int height, const uint32_t* frame,
                            const DiagImageWriter& writePng);

} // namespace Kesto
