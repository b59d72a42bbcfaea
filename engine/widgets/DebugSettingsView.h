#pragma once

// What the developer settings show on the screen: their three fonts (the option menu's, the
// small one of the game board's watch values, the cutscene clock's) and the overlay drawn over
// every repainted frame in developer mode: the two value graphs and, while it is shown, the
// option menu.
#include <cstdint>

class DebugSettings;

namespace Kesto {
class Font;
class Graphics;
class KestoAppBase;
class SysFont;
} // namespace Kesto

class DebugSettingsView
{
public:
    // In developer mode: creates the three fonts and switches the application's debug keys on,
    // so that they are on from the start. Does nothing otherwise.
    static void CreateFonts(Kesto::KestoAppBase* app);
    static void FreeFonts();
    // Null until created.
    static Kesto::SysFont* MenuFont();
    static Kesto::SysFont* SmallFont();
    static Kesto::SysFont* ClockFont();

    // The overlay of the process-wide settings, in developer mode only.
    static void Draw(Kesto::Graphics& g);
    // The overlay of the given settings with the given menu font (no menu without one).
    static void Draw(const DebugSettings& settings, Kesto::Graphics& g, Kesto::Font* menuFont);
    // A value that changes whenever what Draw would draw changes (the graphs' samples, the menu
    // shown or hidden, its cursor and flags), so a repaint can tell an overlay that stands still.
    static uint64_t DrawnState();
    static uint64_t DrawnState(const DebugSettings& settings, const Kesto::Font* menuFont);
};
