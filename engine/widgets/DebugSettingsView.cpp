/*
 * Owns the developer fonts and paints two value graphs and an option menu over the frame.
 * CreateFonts has to run before the menu can appear, because the overlay leaves it out when the
 * menu font is null. The versions without a settings argument check that developer mode is on and
 * forward to those that take the settings explicitly. DrawnState follows the same conditions as
 * Draw, so anything new that Draw shows must be hashed there too.
 */
#include "engine/widgets/DebugSettingsView.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/ColorRgba.h"
#include "engine/core/DrawStateHash.h"
#include "engine/diag/DebugSettings.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"

#include <array>
#include <memory>

namespace {

constexpr int kAnsiCharset = 0;

struct DebugFonts
{
    std::unique_ptr<Kesto::SysFont> menu;
    std::unique_ptr<Kesto::SysFont> small;
    std::unique_ptr<Kesto::SysFont> clock;
};

// The one set of fonts that the static methods share, built empty on first use. The getters hand
// out plain pointers into it, which stop being valid after FreeFonts or another CreateFonts.
DebugFonts& Fonts()
{
    static DebugFonts fonts;
    return fonts;
}

// A graph of samples between 0 and 1: 1 lies on the base line, 0 a hundred pixels below it;
// the oldest sample at x 0, one pixel a sample.
void DrawGraph(Kesto::Graphics& g, const DebugGraph& graph, int baseLine)
{
    const auto& samples = graph.Samples();
    // Writing the test as c + 1 < size keeps an empty graph from wrapping below zero; fewer than
    // two samples draw nothing. With a base line of 100, a sample of 0.25 lands at y 175.
    for (size_t c = 0; c + 1 < samples.size(); ++c) {
        const int y1 = static_cast<int>(baseLine + (1.0f - samples[c]) * 100.0f);
        const int y2 = static_cast<int>(baseLine + (1.0f - samples[c + 1]) * 100.0f);
        g.DrawLine(static_cast<int>(c), y1, static_cast<int>(c) + 1, y2);
    }
}

} // namespace

void DebugSettingsView::CreateFonts(Kesto::KestoAppBase* app)
{
    if (!DebugSettings::IsEnabled())
        return;
    DebugFonts& fonts = Fonts();
    fonts.menu = std::make_unique<Kesto::SysFont>(app, "Courier New", 12, kAnsiCharset, true, false, false);
    fonts.small = std::make_unique<Kesto::SysFont>(app, "Arial", 8, kAnsiCharset, true, false, false);
    fonts.clock = std::make_unique<Kesto::SysFont>(app, "Arial", 10, kAnsiCharset, true, false, false);
    if (app)
        app->mDebugKeysOn = true;
}

void DebugSettingsView::FreeFonts()
{
    DebugFonts& fonts = Fonts();
    fonts.menu.reset();
    fonts.small.reset();
    fonts.clock.reset();
}

Kesto::SysFont* DebugSettingsView::MenuFont()
{
    return Fonts().menu.get();
}

Kesto::SysFont* DebugSettingsView::SmallFont()
{
    return Fonts().small.get();
}

Kesto::SysFont* DebugSettingsView::ClockFont()
{
    return Fonts().clock.get();
}

void DebugSettingsView::Draw(Kesto::Graphics& g)
{
    if (DebugSettings::IsEnabled())
        Draw(DebugSettings::Instance(), g, MenuFont());
}

uint64_t DebugSettingsView::DrawnState()
{
    return DebugSettings::IsEnabled() ? DrawnState(DebugSettings::Instance(), MenuFont()) : 0;
}

uint64_t DebugSettingsView::DrawnState(const DebugSettings& settings, const Kesto::Font* menuFont)
{
    // Each early return matches a point where Draw stops, so changes to hidden parts, such as the
    // cursor of a closed menu, do not alter the value.
    DrawStateHash hash;
    hash.Add(settings.Enabled());
    if (!settings.Enabled())
        return hash.Value();
    for (int graph = 0; graph < 2; ++graph) {
        const auto& samples = settings.Graph(graph).Samples();
        // Hashing the count first marks where one graph's samples end and the next graph's begin.
        hash.Add(samples.size());
        for (float sample : samples)
            hash.Add(sample);
    }
    hash.Add(settings.MenuShown()).Add(menuFont);
    if (!settings.MenuShown() || !menuFont)
        return hash.Value();
    hash.Add(settings.MenuCursor());
    // The flag is a pointer to a member, so .* reads that item's current setting from the values.
    for (const DebugSettings::MenuItem& item : settings.MenuItems())
        hash.Add(settings.GetValues().*(item.flag)).Add(item.label);
    return hash.Value();
}

void DebugSettingsView::Draw(const DebugSettings& settings, Kesto::Graphics& g, Kesto::Font* menuFont)
{
    if (!settings.Enabled())
        return;
    g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
    // Samples from 0 to 1 cover y 100 to 200 in the first graph and 250 to 350 in the second, so
    // the two do not overlap.
    DrawGraph(g, settings.Graph(0), 100);
    DrawGraph(g, settings.Graph(1), 250);

    if (!settings.MenuShown() || !menuFont)
        return;
    const int h = menuFont->GetHeight();
    const auto& items = settings.MenuItems();
    // The loop runs to kMenuItems rather than to the size of items, so the list must hold at least
    // that many entries.
    for (int i = 0; i < DebugSettings::kMenuItems; ++i) {
        g.SetColor(Kesto::ColorRgba(0, 0, 0, 128));
        // Rows are one font height apart starting at y 5: with a height of 16, the third row
        // begins at 37. The text baseline below uses the same offset plus the ascent.
        g.FillRect(5, 5 + i * h, 300, h);
        g.SetColor(i == settings.MenuCursor() ? Kesto::ColorRgba(255, 255, 0, 255)
                                              : Kesto::ColorRgba(255, 255, 255, 255));
        g.SetFont(menuFont);
        const bool on = settings.GetValues().*(items[i].flag);
        std::u16string line = u"[";
        line += on ? u'x' : u' ';
        line += u"] ";
        // Going through unsigned char stops a byte above 127 from being sign-extended where char
        // is signed: 0xE9 stays 0x00E9 instead of becoming 0xFFE9.
        for (const char* c = items[i].label; *c; ++c)
            line += static_cast<char16_t>(static_cast<unsigned char>(*c));
        g.DrawString(line, 10, menuFont->GetAscent() + i * h + 5);
    }
}
