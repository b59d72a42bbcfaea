/*
 * Applies keys, characters and mouse positions to a one-line text, its caret and its selection.
 * The selection is the span between mAnchor and mCaret, in either order, and an anchor of -1 means
 * there is none. ProcessKey first decides whether a step applies, then changes the text, and last
 * brings length, caret, scroll, anchor and undo back in line, so its cases may leave the caret
 * briefly out of range. The mouse methods expect press, drag, release in that order, since a drag
 * extends from the caret the press has set.
 */
#include "game/ui/EditFieldModel.h"

#include "engine/fonts/Font.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyShift = 0x10;
constexpr int kKeyControl = 0x11;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;

// The control codes of Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z: each is the letter's place in the
// alphabet, so C gives 3 and Z gives 26.
constexpr char16_t kCharCopy = 3;
constexpr char16_t kCharPaste = 22;
constexpr char16_t kCharCut = 24;
constexpr char16_t kCharUndo = 26;
constexpr char16_t kCharSpace = 32;

// A big scroll step jumps this many characters.
constexpr int kBigScrollStep = 10;
// The text area leaves this many pixels free on each side.
constexpr int kTextInset = 4;

} // namespace

// ProcessKey asks this to keep the selection while the character is still on its way. With Ctrl+C
// the key 0x43 comes first, and dropping the selection there would leave nothing to copy when
// character 3 follows.
bool EditFieldModel::KeyTypesCharacter(int key)
{
    return (key >= 0x30 && key <= 0x39) || (key >= 0x41 && key <= 0x5A) || (key >= 0x60 && key <= 0x6F) ||
           (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

// Decides where the word moves and SelectWord stop. Besides Latin letters, digits and the
// underscore it takes the Cyrillic letters 0x0410 to 0x044F; everything else ends a word.
bool EditFieldModel::IsWordChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           (c >= 0x0410 && c <= 0x044F) || c == u'_';
}

int EditFieldModel::Width(int from, int to) const
{
    if (mFont == nullptr || to <= from)
        return 0;
    // Callers may pass indexes beyond the text. The start is clamped first because it is the lower
    // bound for the end, and std::clamp needs its bounds in order.
    from = std::clamp(from, 0, int(mText.size()));
    to = std::clamp(to, from, int(mText.size()));
    return mFont->StringWidth(mText.substr(size_t(from), size_t(to - from)));
}

int EditFieldModel::OffsetOf(int index) const
{
    // Subtracting two widths measured from the text's start lets the result go negative;
    // Width(mScroll, index) would give 0 for an index left of the scroll.
    return Width(0, index) - Width(0, mScroll);
}

bool EditFieldModel::CanType(char16_t c) const
{
    // The whole 16-bit range: the application always takes wide characters.
    return c >= 33 && mFont != nullptr && mFont->CharWidth(c) > 0;
}

// Means something only while HasSelection holds: without an anchor it returns -1.
int EditFieldModel::SelectionStart() const
{
    return std::min(mAnchor, mCaret);
}

int EditFieldModel::SelectionEnd() const
{
    return std::max(mAnchor, mCaret);
}

// Needs a selection. With the anchor at -1 the start would turn into a huge size_t and substr
// would throw.
void EditFieldModel::CopySelection()
{
    if (mClipboard != nullptr)
        mClipboard->Copy(mText.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart())));
}

// Needs a selection, like CopySelection, and leaves the caret where the removed text began.
void EditFieldModel::DeleteSelection()
{
    int start = SelectionStart();
    mText.erase(size_t(start), size_t(SelectionEnd() - start));
    mCaret = start;
    mAnchor = -1;
}

bool EditFieldModel::ProcessKey(int key, char16_t character, Modifiers modifiers)
{
    // Without a measuring font nothing can be placed, so nothing is accepted.
    if (mFont == nullptr)
        return false;
    // Shift and Control on their own must not reach the selection-dropping branch below, or
    // holding Ctrl for a copy would already lose the selection.
    if (key == kKeyShift || key == kKeyControl || character == kCharSpace)
        return false;

    const int length = int(mText.size());
    // A Shift-held step starts its selection at the caret, so the selection below is the one
    // the step sees either way.
    const bool selection = HasSelection();

    // What the clipboard offers: its first line, only characters the font can draw.
    std::u16string pasted;
    if (character == kCharPaste && mClipboard != nullptr) {
        std::u16string offered = mClipboard->Paste();
        // Without a line break find_first_of returns npos, and substr then keeps the whole text.
        offered = offered.substr(0, offered.find_first_of(u"\r\n"));
        for (char16_t c : offered)
            if (mFont->CharWidth(c) > 0)
                pasted += c;
    }

    // Which steps apply; the others change at most the selection (below).
    bool handled = false;
    if (character != 0) {
        switch (character) {
        case kCharCopy:
        case kCharCut:
            handled = selection;
            break;
        case kCharPaste:
            // Without a selection a paste that does not fit is refused whole, not cut: onto 10
            // characters, 4 are accepted and 5 are not. Over a selection any length is accepted
            // and the limits further down trim the result.
            handled = !pasted.empty() && (selection || length + int(pasted.size()) <= kPasteLimit);
            break;
        case kCharUndo:
            handled = true;
            break;
        default:
            // At 15 characters only a character that replaces a selection still gets in.
            handled = CanType(character) && (selection || length < kHardLimit);
            break;
        }
    } else {
        switch (key) {
        case kKeyBackspace:
            handled = selection || mCaret > 0;
            break;
        case kKeyDelete:
            handled = selection || mCaret < length;
            break;
        case kKeyEnd:
        case kKeyHome:
        case kKeyLeft:
        case kKeyRight:
            handled = true;
            break;
        default:
            break;
        }
    }
    if (!handled) {
        // An ignored character leaves the selection as it is, and so does a key whose character
        // follows it (a digit, a sign, the number pad): that character is then typed over the
        // selection. Any other key the field has no use for, and a paste with nothing to paste,
        // drops the selection unless Shift is held.
        const bool dropsSelection = character != 0 ? character == kCharPaste : !KeyTypesCharacter(key);
        // True is returned only when an anchor was really removed, since the caller takes it as a
        // change.
        if (!dropsSelection || modifiers.shift || mAnchor == -1)
            return false;
        mAnchor = -1;
        return true;
    }

    bool dropSelection = !modifiers.shift;
    bool record = false;
    // The anchor is fixed before the caret moves, so a Shift step selects from the old caret
    // position.
    if (modifiers.shift && mAnchor == -1)
        mAnchor = mCaret;
    // The state before the step. It becomes the undo state only if the step sets record; otherwise
    // the step joins the run that the earlier snapshot already covers.
    const std::u16string oldText = mText;
    const int oldCaret = mCaret;
    const int oldAnchor = mAnchor;

    if (character != 0) {
        switch (character) {
        case kCharCopy:
            CopySelection();
            dropSelection = false;
            break;
        case kCharCut:
            CopySelection();
            DeleteSelection();
            record = true;
            break;
        case kCharPaste:
            if (selection) {
                int start = SelectionStart();
                mText.replace(size_t(start), size_t(SelectionEnd() - start), pasted);
                // The caret goes to the start of the replaced span so that the shared advance
                // below ends behind the pasted text in both branches.
                mCaret = start;
            } else {
                mText.insert(size_t(mCaret), pasted);
            }
            mCaret += int(pasted.size());
            record = true;
            break;
        case kCharUndo:
            // Swapping keeps the undone state, so a second undo brings it back. This works only
            // because record stays false here; a new snapshot would overwrite it.
            std::swap(mText, mUndoText);
            std::swap(mCaret, mUndoCaret);
            std::swap(mAnchor, mUndoAnchor);
            mLastTypingPos = -1;
            dropSelection = false;
            break;
        default:
            if (selection) {
                int start = SelectionStart();
                mText.replace(size_t(start), size_t(SelectionEnd() - start), 1, character);
                mCaret = start;
                record = true;
            } else {
                // A run of typing is one undo step. A character typed at 3 leaves mLastTypingPos
                // at 3 and the caret at 4, so the next one finds 4 == 3 + 1 and records nothing;
                // after a caret move the positions differ and a new snapshot is taken.
                record = mCaret != mLastTypingPos + 1;
                mLastTypingPos = mCaret;
                mText.insert(size_t(mCaret), 1, character);
            }
            ++mCaret;
            // With Shift held for a capital the anchor was set above; it is cleared so that the
            // typed letter does not end up selected.
            mAnchor = -1;
            // Scrolling in single steps here comes before the big-step call at the end, so typing
            // moves the view one character at a time.
            ScrollToCaret(false);
            break;
        }
    } else {
        switch (key) {
        case kKeyBackspace:
            if (selection) {
                DeleteSelection();
                record = true;
            } else {
                record = mCaret != mLastTypingPos + 1;
                mText.erase(size_t(mCaret - 1), 1);
                --mCaret;
                mAnchor = -1;
                // Set so that the next backspace, one place further left, again finds the caret at
                // mLastTypingPos + 1 and joins the same undo step.
                mLastTypingPos = mCaret - 1;
            }
            break;
        case kKeyDelete:
            if (selection) {
                DeleteSelection();
                record = true;
            } else {
                // Delete leaves the caret in place, so a run of deletes is recognised by an
                // unchanged position.
                record = mCaret != mLastTypingPos;
                mText.erase(size_t(mCaret), 1);
                mLastTypingPos = mCaret;
            }
            break;
        case kKeyEnd:
            mCaret = length;
            break;
        case kKeyHome:
            mCaret = 0;
            break;
        case kKeyLeft:
            if (modifiers.ctrl) {
                // First over the separators, then over the word: in "one two" the caret goes from
                // 7 to 4, and from 4 to 0.
                while (mCaret > 0 && !IsWordChar(mText[size_t(mCaret - 1)]))
                    --mCaret;
                while (mCaret > 0 && IsWordChar(mText[size_t(mCaret - 1)]))
                    --mCaret;
            } else if (modifiers.shift || !selection) {
                // At the start of the text this gives -1, which the clamp below turns back into 0.
                --mCaret;
            } else {
                mCaret = SelectionStart();
            }
            break;
        case kKeyRight:
            // The word pass stops at the last character; the plain step follows it either way.
            if (modifiers.ctrl) {
                while (mCaret < length - 1 && IsWordChar(mText[size_t(mCaret)]))
                    ++mCaret;
                while (mCaret < length - 1 && !IsWordChar(mText[size_t(mCaret)]))
                    ++mCaret;
            }
            if (modifiers.shift || !selection)
                ++mCaret;
            else
                mCaret = SelectionEnd();
            break;
        default:
            break;
        }
    }

    // Both limits cut the text before anything is placed in it, so the caret, the anchor and
    // the scroll all end inside whatever text is left.
    if (mMaxLength >= 0 && int(mText.size()) > mMaxLength)
        mText.resize(size_t(mMaxLength));
    if (int(mText.size()) > kHardLimit)
        mText.resize(kHardLimit);
    const int newLength = int(mText.size());
    mCaret = std::clamp(mCaret, 0, newLength);
    // A moved caret is shown at once and for a full blink period, so it stays visible while it
    // travels.
    if (mCaret != oldCaret) {
        mCaretShown = true;
        mBlinkCounter = 0;
    }
    ScrollToCaret(true);
    mAnchor = std::min(mAnchor, newLength);
    // An anchor equal to the caret would be an empty selection; it is stored as -1 so that the
    // next Shift step starts afresh.
    if (dropSelection || mAnchor == mCaret)
        mAnchor = -1;
    if (record) {
        mUndoText = oldText;
        mUndoCaret = oldCaret;
        mUndoAnchor = oldAnchor;
    }
    return true;
}

// An empty text ends with anchor and caret both 0, which HasSelection counts as no selection.
void EditFieldModel::SetText(const std::u16string& text, bool resetScroll)
{
    mText = text;
    mCaret = int(mText.size());
    mAnchor = 0;
    if (resetScroll)
        mScroll = 0;
    else
        ScrollToCaret(true);
}

// Spreads the anchor left and the caret right from the caret's place, then takes one more
// character. In "one two" a caret at 5 selects 4 to 7, "two"; a caret at 1 selects 0 to 4, "one"
// with the space after it. With the caret at the text's end nothing changes.
void EditFieldModel::SelectWord()
{
    const int length = int(mText.size());
    if (mCaret < 0 || mCaret >= length)
        return;
    mAnchor = mCaret;
    while (mAnchor > 0 && IsWordChar(mText[size_t(mAnchor - 1)]))
        --mAnchor;
    while (mCaret < length - 1 && IsWordChar(mText[size_t(mCaret)]))
        ++mCaret;
    if (mCaret < length)
        ++mCaret;
}

int EditFieldModel::CharIndexAtX(int x) const
{
    int result = 0;
    for (int i = mScroll; i < int(mText.size()); ++i) {
        int before = Width(mScroll, i);
        int through = Width(mScroll, i + 1);
        // The last character whose threshold x reaches wins. With an unscrolled text of 10-pixel
        // characters the thresholds are 10, 20 and so on, so x = 9 gives 0 and x = 10 gives 1.
        if (x >= (before + through) / 2 + 5)
            result = i + 1;
    }
    return result;
}

// Moves the first shown character by 1 or 10 at a time: with the scroll at 12 and the caret at 11,
// a small step gives 11 and a big one 2. The leftward part needs no font; the rightward part needs
// one, and more than 8 pixels of width.
void EditFieldModel::ScrollToCaret(bool bigStep)
{
    const int step = bigStep ? kBigScrollStep : 1;
    while (mCaret < mScroll)
        mScroll = std::max(0, mScroll - step);
    if (mFont == nullptr || mWidth <= 2 * kTextInset)
        return;
    // The scroll stops at the last character, so a text that is not empty never scrolls away
    // entirely.
    const int lastStart = std::max(0, int(mText.size()) - 1);
    while (Width(0, mCaret) - Width(0, mScroll) >= mWidth - 2 * kTextInset) {
        int next = std::min(mScroll + step, lastStart);
        // A field too narrow for the character before the caret stops here.
        if (next <= mScroll)
            break;
        mScroll = next;
    }
}

void EditFieldModel::MouseDown(int x, int clickCount)
{
    if (mFont == nullptr)
        return;
    mAnchor = -1;
    mCaret = CharIndexAtX(x);
    if (clickCount > 1) {
        mWordSelecting = true;
        SelectWord();
    }
    ScrollToCaret(false);
}

void EditFieldModel::MouseUp(int x)
{
    if (mFont == nullptr)
        return;
    if (mAnchor == mCaret)
        mAnchor = -1;
    if (mWordSelecting) {
        // After a double click the word is chosen again at the release point, replacing whatever a
        // drag selected. The anchor is cleared first because SelectWord returns early at the
        // text's end.
        mAnchor = -1;
        mCaret = CharIndexAtX(x);
        mWordSelecting = false;
        SelectWord();
    }
}

void EditFieldModel::MouseDrag(int x)
{
    if (mFont == nullptr)
        return;
    // Only the first drag after a press sets the anchor; later ones move just the caret.
    if (mAnchor == -1)
        mAnchor = mCaret;
    mCaret = CharIndexAtX(x);
    ScrollToCaret(false);
}

void EditFieldModel::GotFocus()
{
    mCaretShown = true;
    mBlinkCounter = 0;
}

void EditFieldModel::LostFocus()
{
    mCaretShown = false;
}

bool EditFieldModel::Update()
{
    // With the default period of 40, calls 1 to 40 return false and the 41st flips the caret.
    if (++mBlinkCounter <= blinkPeriod)
        return false;
    mCaretShown = !mCaretShown;
    mBlinkCounter = 0;
    return true;
}
