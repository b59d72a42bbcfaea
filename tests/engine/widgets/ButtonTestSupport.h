#pragma once
// A font with fixed metrics that records where text is drawn, and a listener that logs the
// button calls it hears.
#include "engine/app/ButtonListener.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"

#include <string>
#include <vector>

namespace Kesto::WidgetTesting {

// Every character is 7 pixels wide; ascent 12, height 16, ascent padding 2.
class FixedFont : public Font
{
public:
    FixedFont()
    {
        mAscent = 12;
        mHeight = 16;
        mAscentPadding = 2;
    }
    int StringWidth(const std::u16string& text) override { return 7 * int(text.size()); }
    // Records the place on the destination (the context's translation applied).
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                    const IntRect&) override
    {
        drawn.push_back({x + int(g->mTransX), y + int(g->mTransY), text, color});
    }
    Font* Duplicate() override { return new FixedFont(*this); }

    struct Drawn
    {
        int x;
        int y;
        std::u16string text;
        ColorRgba color;
    };
    std::vector<Drawn> drawn;
};

class RecordingListener : public ButtonListener
{
public:
    void ButtonPress(int id) override { log.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id) override { log.push_back("depress " + std::to_string(id)); }
    void ButtonDownTick(int id) override { log.push_back("tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { log.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { log.push_back("leave " + std::to_string(id)); }
    void ButtonMouseMove(int id, int x, int y) override
    {
        log.push_back("move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }

    std::vector<std::string> log;
};

} // namespace Kesto::WidgetTesting
