/*
 * Builds small fixed-size message forms, paints them into a caller's 32-bit pixel buffer and turns
 * mouse and key input into a chosen button. The Make functions add controls and hand back their
 * indexes; Release, Click and Key answer with such an index, or -1 when no button was chosen.
 * Scroll position, typed text and the held button live in the form, and Render draws from them.
 * Wrapped lines are not stored but worked out again from the current text and fonts, so scrolling,
 * caret and drawing agree. A control's font number is a position in the list given to SetFonts,
 * which the Make functions expect in the order of LoadCrashFormFonts.
 */
#include "platform/crash/CrashForm.h"

#include "platform/fonts/FontFace.h"

#include <algorithm>

namespace Kesto::Platform {
namespace {

// Opaque colours with alpha in the top byte. They are greys, black and white, so the order of the
// other three bytes makes no difference to them.
constexpr uint32_t kFace = 0xFFF0F0F0;
constexpr uint32_t kFieldBackground = 0xFFFFFFFF;
constexpr uint32_t kBorder = 0xFF7A7A7A;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
// A button held down, until the mouse button comes up.
constexpr uint32_t kButtonDownFace = 0xFFCCCCCC;
constexpr uint32_t kButtonBorder = 0xFF707070;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kGreyText = 0xFFA0A0A0;
constexpr uint32_t kTrack = 0xFFE6E6E6;
constexpr uint32_t kThumb = 0xFFA6A6A6;
// Taken off the text room both in WrappedLines and in Render; the two must agree or lines would
// run under the bar.
constexpr int kScrollBarWidth = 12;
constexpr int kLinesPerNotch = 3;
// The user's text holds at most this many characters, as the window's text field did.
constexpr size_t kMaxEditText = 8191;

// The step through unsigned char matters: where char is signed, 0xE9 would otherwise widen to
// 0xFFE9 instead of 0x00E9.
std::u16string Widen(const std::string& latin1)
{
    std::u16string wide;
    wide.reserve(latin1.size());
    for (char c : latin1)
        wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

bool Scrolls(const CrashFormControl& control)
{
    return control.kind == CrashFormControl::Kind::Report || control.kind == CrashFormControl::Kind::Edit;
}

// The right and bottom edges are outside: a button at x 8 with width 188 takes 8 to 195.
bool Inside(const CrashFormControl& control, int x, int y)
{
    return x >= control.x && y >= control.y && x < control.x + control.width && y < control.y + control.height;
}

// The pitch counts pixels, not bytes, because it is added to a uint32_t pointer. A rectangle that
// hangs over an edge of the picture is cut there.
void FillRect(uint32_t* pixels, int pitch, int width, int height, int x, int y, int w, int h, uint32_t colour)
{
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + w, width);
    const int bottom = std::min(y + h, height);
    for (int row = top; row < bottom; ++row)
        std::fill(pixels + size_t(row) * size_t(pitch) + left, pixels + size_t(row) * size_t(pitch) + right,
                  colour);
}

void FrameRect(uint32_t* pixels, int pitch, int width, int height, int x, int y, int w, int h, uint32_t colour)
{
    FillRect(pixels, pitch, width, height, x, y, w, 1, colour);
    FillRect(pixels, pitch, width, height, x, y + h - 1, w, 1, colour);
    FillRect(pixels, pitch, width, height, x, y, 1, h, colour);
    FillRect(pixels, pitch, width, height, x + w - 1, y, 1, h, colour);
}

// Mixes the three colour bytes by coverage, which must be 0 to 255, and makes the result opaque. 0
// gives back the old colour and 255 the new one; adding 127 rounds to the nearest value. Black on
// white at coverage 128: (255 * 127 + 0 + 127) / 255 = 127.
uint32_t Blend(uint32_t under, uint32_t colour, unsigned coverage)
{
    uint32_t result = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF;
        const unsigned b = (colour >> shift) & 0xFF;
        result |= uint32_t((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

} // namespace

CrashForm::CrashForm(std::string title, int width, int height)
    : mTitle(std::move(title)), mWidth(width), mHeight(height)
{}

void CrashForm::SetFonts(std::vector<Font> fonts)
{
    mFonts = std::move(fonts);
}

// The returned index is how callers recognise the control later, so controls must keep their
// places. Render paints in this order, a later control over an earlier one.
int CrashForm::Add(CrashFormControl control)
{
    mControls.push_back(std::move(control));
    return int(mControls.size()) - 1;
}

// Without a usable face the width is guessed at 7 pixels a character, so wrapping, scrolling and
// layout still work although DrawText then draws no text.
int CrashForm::MeasureWidth(int font, const std::string& text) const
{
    if (font >= 0 && size_t(font) < mFonts.size() && mFonts[size_t(font)].face)
        return mFonts[size_t(font)].face->MeasureWidth(Widen(text));
    return 7 * int(text.size());
}

// Never below 1, since VisibleLines divides by it.
int CrashForm::LineHeight(int font) const
{
    if (font >= 0 && size_t(font) < mFonts.size())
        return std::max(1, mFonts[size_t(font)].lineHeight);
    return 13;
}

// Splits the text at '\n', drops a '\r' before it, then wraps what is too wide. The result has at
// least one line: empty text gives one empty line, and text ending in '\n' gives an empty last
// line, where the caret then stands. The whole text is measured again on each call, so a long
// report makes this costly.
std::vector<std::string> CrashForm::WrappedLines(int index) const
{
    const CrashFormControl& control = Control(index);
    int room = control.width - 2 * TextInset();
    if (Scrolls(control))
        room -= kScrollBarWidth;
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = control.text.find('\n', start);
        std::string line = control.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Greedy: as many characters as fit, broken after the last blank when there is one.
        while (MeasureWidth(control.font, line) > room && line.size() > 1) {
            // At least one character is taken each time, so the loop ends even when a single
            // character is wider than the room.
            size_t fit = 1;
            while (fit < line.size() && MeasureWidth(control.font, line.substr(0, fit + 1)) <= room)
                ++fit;
            // The search starts at the first character that does not fit, so a blank there may
            // hang over the edge. With 7 pixels a character and a room of 35, "hello world" has
            // fit 5 and a blank at 5, so the cut is 6: "hello " and "world". A blank at position 0
            // does not count, and the line is then cut at fit.
            const size_t blank = line.rfind(' ', fit);
            const size_t cut = blank != std::string::npos && blank > 0 ? blank + 1 : fit;
            lines.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Counts whole lines only, so the last line can be scrolled fully into view; a field too low for
// one line still counts as one.
int CrashForm::VisibleLines(int index) const
{
    const CrashFormControl& control = Control(index);
    return std::max(1, (control.height - 2 * TextInset()) / LineHeight(control.font));
}

// The index must be that of the same control. The clamp lets callers pass too large a step to
// reach the end, and pulls the view back when the text has become shorter. With 50 lines and 12
// visible the last start is 38, so 36 + 3 gives 38.
void CrashForm::ScrollBy(CrashFormControl& control, int index, int lines)
{
    const int total = int(WrappedLines(index).size());
    const int last = std::max(0, total - VisibleLines(index));
    control.firstLine = std::clamp(control.firstLine + lines, 0, last);
}

int CrashForm::FirstEdit() const
{
    for (int i = 0; i < ControlCount(); ++i) {
        if (Control(i).kind == CrashFormControl::Kind::Edit)
            return i;
    }
    return -1;
}

int CrashForm::FirstReport() const
{
    for (int i = 0; i < ControlCount(); ++i) {
        if (Control(i).kind == CrashFormControl::Kind::Report)
            return i;
    }
    return -1;
}

// Disabled buttons are passed over, so they can be neither pressed nor released on. Where buttons
// overlap, the one added first wins.
int CrashForm::ButtonAt(int x, int y) const
{
    for (int i = 0; i < ControlCount(); ++i) {
        const CrashFormControl& control = Control(i);
        if (control.kind == CrashFormControl::Kind::Button && control.enabled && Inside(control, x, y))
            return i;
    }
    return -1;
}

// Also decides which button Render shows pushed in, so the form needs painting again after Press
// and Release.
void CrashForm::Press(int x, int y)
{
    mPressedButton = ButtonAt(x, y);
}

// A button counts only when the mouse comes up over the one it went down on; sliding off cancels
// it. The held button is forgotten in either case.
int CrashForm::Release(int x, int y)
{
    const int pressed = mPressedButton;
    mPressedButton = -1;
    return pressed >= 0 && ButtonAt(x, y) == pressed ? pressed : -1;
}

int CrashForm::Click(int x, int y)
{
    Press(x, y);
    return Release(x, y);
}

// The field under the pointer scrolls; elsewhere the report does, or the edit field when there is
// no report. Positive notches go towards the start: 1 notch moves the view 3 lines up.
void CrashForm::Wheel(int x, int y, int notches)
{
    int target = -1;
    for (int i = 0; i < ControlCount() && target < 0; ++i) {
        if (Scrolls(Control(i)) && Inside(Control(i), x, y))
            target = i;
    }
    if (target < 0)
        target = FirstReport() >= 0 ? FirstReport() : FirstEdit();
    if (target >= 0)
        ScrollBy(Control(target), target, -notches * kLinesPerNotch);
}

// While its mark is set, Key refuses Return or Escape as a button press; letting the key go clears
// the mark, and the next press counts.
void CrashForm::KeyUp(CrashFormKey key)
{
    if (key == CrashFormKey::Return)
        mReturnHeldBefore = false;
    else if (key == CrashFormKey::Escape)
        mEscapeHeldBefore = false;
}

// Returns the button the key chooses, or -1 when the key only scrolled, edited or did nothing.
// Automatic repeats never choose a button, so a key held down cannot answer a form, but they do
// scroll and type.
int CrashForm::Key(CrashFormKey key, bool repeat)
{
    if (key == CrashFormKey::Return && mDefaultButton >= 0)
        return repeat || mReturnHeldBefore ? -1 : mDefaultButton;
    if (key == CrashFormKey::Escape)
        return mEscapeButton >= 0 && !repeat && !mEscapeHeldBefore ? mEscapeButton : -1;
    // Keys prefer the edit field to the report, the other way round from the wheel's fallback.
    const int edit = FirstEdit();
    const int target = edit >= 0 ? edit : FirstReport();
    if (target < 0)
        return -1;
    CrashFormControl& control = Control(target);
    // One line of the old page stays in view: 12 visible lines move by 11.
    const int page = std::max(1, VisibleLines(target) - 1);
    switch (key) {
    case CrashFormKey::Up:
        ScrollBy(control, target, -1);
        break;
    case CrashFormKey::Down:
        ScrollBy(control, target, 1);
        break;
    case CrashFormKey::PageUp:
        ScrollBy(control, target, -page);
        break;
    case CrashFormKey::PageDown:
        ScrollBy(control, target, page);
        break;
    case CrashFormKey::Home:
        control.firstLine = 0;
        break;
    case CrashFormKey::End:
        // The full line count is at least as far as the end; ScrollBy clamps it.
        ScrollBy(control, target, int(WrappedLines(target).size()));
        break;
    case CrashFormKey::Backspace:
        // Only an edit field loses text; a report is left alone. A line break typed as "\r\n" goes
        // in one step: after '\n' the '\r' is taken too.
        if (edit >= 0 && !control.text.empty()) {
            control.text.pop_back();
            if (!control.text.empty() && control.text.back() == '\r')
                control.text.pop_back();
            ScrollBy(control, target, int(WrappedLines(target).size()));
        }
        break;
    // Reached only on a form without a default button, where Return starts a new line in the edit
    // field.
    case CrashFormKey::Return:
        if (edit >= 0)
            TypeText("\r\n");
        break;
    case CrashFormKey::Escape:
        break;
    }
    return -1;
}

void CrashForm::TypeText(const std::string& latin1)
{
    const int edit = FirstEdit();
    if (edit < 0)
        return;
    CrashFormControl& control = Control(edit);
    for (char c : latin1) {
        // Control characters other than the line break ones are dropped. The unsigned comparison
        // keeps Latin-1 letters from 0x80 up, which are negative where char is signed.
        const bool printable = static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n';
        if (printable && control.text.size() < kMaxEditText)
            control.text.push_back(c);
    }
    // The end of the text, where the user types, stays in view.
    ScrollBy(control, edit, int(WrappedLines(edit).size()));
}

// Draws one line with its top left corner at x, y. The text is first rendered alone into a
// coverage map, then blended where text, clip rectangle and picture overlap.
void CrashForm::DrawText(uint32_t* pixels, int pitch, int font, const std::string& text, int x, int y, int clipX,
                         int clipY, int clipWidth, int clipHeight, uint32_t colour) const
{
    if (text.empty() || font < 0 || size_t(font) >= mFonts.size() || !mFonts[size_t(font)].face)
        return;
    FontFace& face = *mFonts[size_t(font)].face;
    CoverageMap map;
    map.mWidth = face.MeasureWidth(Widen(text)) + 2;
    map.mHeight = LineHeight(font);
    map.mCoverage.assign(size_t(map.mWidth) * size_t(map.mHeight), 0);
    face.Render(Widen(text), 0, 0, map);
    // Clipping skips columns of the map rather than moving the text: with x 5 and clipX 9 the
    // first column read is 4.
    const int left = std::max({x, clipX, 0});
    const int top = std::max({y, clipY, 0});
    const int right = std::min({x + map.mWidth, clipX + clipWidth, mWidth});
    const int bottom = std::min({y + map.mHeight, clipY + clipHeight, mHeight});
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            const unsigned coverage = map.mCoverage[size_t(row - y) * size_t(map.mWidth) + size_t(column - x)];
            if (coverage == 0)
                continue;
            uint32_t& pixel = pixels[size_t(row) * size_t(pitch) + size_t(column)];
            pixel = Blend(pixel, colour, coverage);
        }
    }
}

// The buffer must hold mHeight rows of pitch pixels, with pitch at least mWidth. The whole form is
// painted over, so the old contents do not matter.
void CrashForm::Render(uint32_t* pixels, int pitch) const
{
    FillRect(pixels, pitch, mWidth, mHeight, 0, 0, mWidth, mHeight, kFace);
    for (int i = 0; i < ControlCount(); ++i) {
        const CrashFormControl& c = Control(i);
        const int lineHeight = LineHeight(c.font);
        switch (c.kind) {
        // Plain text does not scroll; lines below the control's height are clipped away.
        case CrashFormControl::Kind::Text: {
            int y = c.y;
            for (const std::string& line : WrappedLines(i)) {
                DrawText(pixels, pitch, c.font, line, c.x, y, c.x, c.y, c.width, c.height, kTextColour);
                y += lineHeight;
            }
            break;
        }
        case CrashFormControl::Kind::Report:
        case CrashFormControl::Kind::Edit: {
            FillRect(pixels, pitch, mWidth, mHeight, c.x, c.y, c.width, c.height, kFieldBackground);
            FrameRect(pixels, pitch, mWidth, mHeight, c.x, c.y, c.width, c.height, kBorder);
            const std::vector<std::string> lines = WrappedLines(i);
            const int visible = VisibleLines(i);
            // The same room WrappedLines wraps to in a scrolling field.
            const int textWidth = c.width - kScrollBarWidth - 2 * TextInset();
            int y = c.y + TextInset();
            for (int line = c.firstLine; line < int(lines.size()) && line < c.firstLine + visible; ++line) {
                DrawText(pixels, pitch, c.font, lines[size_t(line)], c.x + TextInset(), y, c.x + TextInset(),
                         c.y + TextInset(), textWidth, c.height - 2 * TextInset(), kTextColour);
                y += lineHeight;
            }
            if (c.kind == CrashFormControl::Kind::Edit) {
                // The caret after the last character.
                const int last = int(lines.size()) - 1;
                // The caret is hidden while the user has scrolled its line out of view.
                if (last >= c.firstLine && last < c.firstLine + visible) {
                    const int caretX = c.x + TextInset() + MeasureWidth(c.font, lines.back());
                    const int caretY = c.y + TextInset() + (last - c.firstLine) * lineHeight;
                    FillRect(pixels, pitch, mWidth, mHeight, std::min(caretX, c.x + TextInset() + textWidth),
                             caretY, 1, lineHeight, kTextColour);
                }
            }
            // The scroll bar: where the view lies in the whole text.
            const int trackX = c.x + c.width - 1 - kScrollBarWidth;
            const int trackHeight = c.height - 2;
            FillRect(pixels, pitch, mWidth, mHeight, trackX, c.y + 1, kScrollBarWidth, trackHeight, kTrack);
            // Text shorter than the view counts as a full view, so the thumb then fills the track.
            const int total = std::max(int(lines.size()), visible);
            const int thumbHeight = std::max(8, trackHeight * visible / total);
            // Track 166, 40 lines, 10 visible: the thumb is 41 high and has 125 pixels to travel
            // over 30 starts, so firstLine 15 puts it 62 down and 30 puts it at the foot. The
            // lower bound of 1 avoids dividing by zero when everything fits.
            const int thumbY = c.y + 1 + (trackHeight - thumbHeight) * c.firstLine / std::max(1, total - visible);
            FillRect(pixels, pitch, mWidth, mHeight, trackX + 2, thumbY, kScrollBarWidth - 4, thumbHeight, kThumb);
            break;
        }
        case CrashFormControl::Kind::Button: {
            // A held button looks pushed in: a darker face, its label a pixel down and right.
            const int down = i == mPressedButton ? 1 : 0;
            FillRect(pixels, pitch, mWidth, mHeight, c.x, c.y, c.width, c.height,
                     down ? kButtonDownFace : kButtonFace);
            FrameRect(pixels, pitch, mWidth, mHeight, c.x, c.y, c.width, c.height, kButtonBorder);
            // Centred; a label wider than the button starts left of it and is clipped at both
            // ends, inside the border.
            const int textX = c.x + (c.width - MeasureWidth(c.font, c.text)) / 2 + down;
            const int textY = c.y + (c.height - lineHeight) / 2 + down;
            DrawText(pixels, pitch, c.font, c.text, textX, textY, c.x + 1, c.y + 1, c.width - 2, c.height - 2,
                     c.enabled ? kTextColour : kGreyText);
            break;
        }
        }
    }
}

// Without the send button *sendButton is -1, the same value Release and Key give for no button, so
// callers must rule out -1 before comparing. The close button then takes the full row: 188 + 8 +
// 188 = 384.
CrashForm MakeCrashForm(const std::string& message, const std::string& report, bool offerSend, bool sendEnabled,
                        int* sendButton, int* closeButton)
{
    CrashForm form("Fatal Error!", 400, 300);
    form.Add({CrashFormControl::Kind::Text, 8, 8, 384, 84, message, true, 0});
    form.Add({CrashFormControl::Kind::Report, 8, 92, 384, 168, report, true, 1});
    *sendButton = -1;
    if (offerSend) {
        *sendButton = form.Add({CrashFormControl::Kind::Button, 8, 268, 188, 24, "Send Report", sendEnabled, 0});
        *closeButton = form.Add({CrashFormControl::Kind::Button, 204, 268, 188, 24, "Close Now", true, 0});
    } else {
        *closeButton = form.Add({CrashFormControl::Kind::Button, 8, 268, 384, 24, "Close Now", true, 0});
    }
    form.SetCancelButton(*closeButton);
    return form;
}

// *editField is the index whose control text holds what the user typed.
CrashForm MakeDetailsForm(const std::string& message, bool continueEnabled, int* editField, int* continueButton,
                          int* abortButton)
{
    CrashForm form("Error Details", 400, 300);
    form.Add({CrashFormControl::Kind::Text, 8, 8, 384, 84, message, true, 0});
    *editField = form.Add({CrashFormControl::Kind::Edit, 8, 92, 384, 168, "", true, 1});
    *continueButton = form.Add({CrashFormControl::Kind::Button, 8, 268, 188, 24, "Continue", continueEnabled, 0});
    *abortButton = form.Add({CrashFormControl::Kind::Button, 204, 268, 188, 24, "Abort", true, 0});
    form.SetCancelButton(*abortButton);
    return form;
}

CrashForm MakeProgressForm(const std::string& status, int* statusField, int* abortButton)
{
    CrashForm form("Submitting Report", 240, 64);
    *statusField = form.Add({CrashFormControl::Kind::Text, 24, 10, 224, 24, status, true, 2});
    *abortButton = form.Add({CrashFormControl::Kind::Button, 72, 36, 96, 22, "Abort", true, 3});
    form.SetCancelButton(*abortButton);
    return form;
}

// This form alone passes its buttons to SetDialogKeys as well.
CrashForm MakeRetryForm(const std::string& caption, const std::string& text, int* retryButton, int* cancelButton)
{
    CrashForm form(caption, 280, 96);
    form.Add({CrashFormControl::Kind::Text, 12, 12, 256, 40, text, true, 0});
    *retryButton = form.Add({CrashFormControl::Kind::Button, 56, 62, 80, 24, "Retry", true, 3});
    *cancelButton = form.Add({CrashFormControl::Kind::Button, 144, 62, 80, 24, "Cancel", true, 3});
    form.SetCancelButton(*cancelButton);
    form.SetDialogKeys(*retryButton, *cancelButton);
    return form;
}

// The order is fixed by the font numbers in the Make functions: 0 for messages and the larger
// buttons, 1 for the report and edit fields, 2 for the progress status, 3 for the small buttons.
std::vector<CrashForm::Font> LoadCrashFormFonts()
{
    struct Wanted
    {
        const char* face;
        int points;
        bool bold;
    };
    // Points at a fixed 96 dots per inch.
    const Wanted wanted[] = {{"Arial", 9, true}, {"Courier New", 8, false}, {"Tahoma", 10, true}, {"Tahoma", 8, false}};
    std::vector<CrashForm::Font> fonts;
    for (const Wanted& w : wanted) {
        FontFaceRequest request;
        request.mFaceName = w.face;
        // Rounds to the nearest pixel: 8 points are (768 + 36) / 72 = 11, 9 points 12 and 10
        // points 13.
        request.mPixelHeight = (w.points * 96 + 36) / 72;
        request.mBold = w.bold;
        CrashForm::Font font;
        // The face passes to shared ownership, so copies of the list and of forms use the same
        // one.
        font.face = std::shared_ptr<FontFace>(FontFace::Open(request).release());
        if (font.face)
            font.lineHeight = font.face->GetHeight();
        // A font that cannot be opened is still added, without a face; leaving it out would shift
        // the numbers of those after it.
        fonts.push_back(font);
    }
    return fonts;
}

} // namespace Kesto::Platform
