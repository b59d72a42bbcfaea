#pragma once

// The editing state of a one-line text field: the text, the caret and the selection anchor,
// the first character shown, a one-step undo that groups runs of typing, word-wise moves,
// double-click word selection, the length limits and the caret blink. It knows nothing of
// widgets: the field hands it keys, characters, mouse positions and the held modifiers, and
// measures with the font it is given.

#include <string>

namespace Kesto {
class Font;
}

class EditFieldModel
{
public:
    // The text never grows beyond this many characters.
    static constexpr int kHardLimit = 15;
    // A paste that does not replace a selection must leave the text at most this long.
    static constexpr int kPasteLimit = 14;

    // Where copy, cut and paste go.
    class Clipboard
    {
    public:
        virtual ~Clipboard() = default;
        virtual void Copy(const std::u16string& text) = 0;
        virtual std::u16string Paste() = 0;
    };

    // What a step must know besides the key itself.
    struct Modifiers
    {
        bool shift = false;
        bool ctrl = false;
    };

    // Measuring font ("normal"): without one nothing can be measured and no character is
    // accepted. Neither pointer is owned; a null clipboard copies and pastes nothing.
    void SetFont(Kesto::Font* font) { mFont = font; }
    Kesto::Font* GetFont() const { return mFont; }
    void SetClipboard(Clipboard* clipboard) { mClipboard = clipboard; }
    // The field's width in pixels: the text area is 4 pixels in from each side.
    void SetWidth(int width) { mWidth = width; }
    int GetWidth() const { return mWidth; }
    // -1: no maximum.
    void SetMaxLength(int length) { mMaxLength = length; }
    int GetMaxLength() const { return mMaxLength; }

    // One editing step: a key (virtual-key code, character 0) or a character (key 0). Returns
    // false when nothing has changed.
    bool ProcessKey(int key, char16_t character, Modifiers modifiers);
    // Whether a key press is followed by a character to type (letters, digits, signs, the
    // number pad).
    static bool KeyTypesCharacter(int key);

    // The whole text selected, the caret at its end.
    void SetText(const std::u16string& text, bool resetScroll);
    void SelectWord();
    static bool IsWordChar(char16_t character);
    // The caret index for a point x pixels from the field's left edge.
    int CharIndexAtX(int x) const;
    void ScrollToCaret(bool bigStep);

    // Mouse, any button; x in the field's coordinates.
    void MouseDown(int x, int clickCount);
    void MouseUp(int x);
    void MouseDrag(int x);

    // Blink: focus shows the caret; each update while focused counts towards the next flip.
    // Update returns true when the caret flipped.
    void GotFocus();
    void LostFocus();
    bool Update();

    const std::u16string& GetText() const { return mText; }
    int GetCaret() const { return mCaret; }
    int GetAnchor() const { return mAnchor; }
    int GetScroll() const { return mScroll; }
    bool IsCaretShown() const { return mCaretShown; }
    bool HasSelection() const { return mAnchor != -1 && mAnchor != mCaret; }
    // Pixels from the first character shown to the index (may be negative left of it).
    int OffsetOf(int index) const;

    int blinkPeriod = 40;

private:
    int Width(int from, int to) const;
    bool CanType(char16_t character) const;
    void CopySelection();
    void DeleteSelection();
    // Lowest and highest end of the selection.
    int SelectionStart() const;
    int SelectionEnd() const;

    Kesto::Font* mFont = nullptr;
    Clipboard* mClipboard = nullptr;
    int mWidth = 0;

    std::u16string mText;
    bool mCaretShown = false;
    bool mWordSelecting = false;
    int mCaret = 0;
    int mAnchor = -1;
    int mBlinkCounter = 0;
    int mScroll = 0;
    int mMaxLength = -1;
    std::u16string mUndoText;
    int mUndoCaret = 0;
    int mUndoAnchor = 0;
    int mLastTypingPos = 0;
};
