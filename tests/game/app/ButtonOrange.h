#pragma once
// The orange of the game's buttons, by which the program tests on an X server tell a screen.

namespace ProgramTest {

// Whether a pixel (0xRRGGBB) has a button's orange.
inline bool IsButtonOrange(unsigned long pixel)
{
    const int red = int((pixel >> 16) & 0xff);
    const int green = int((pixel >> 8) & 0xff);
    const int blue = int(pixel & 0xff);
    return red > 150 && red > green + 50 && green > blue;
}

} // namespace ProgramTest
