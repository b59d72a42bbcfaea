// The edit field's editing rules on a fixed-width font: 10 pixels a character, so a field
// 200 wide shows everything and one 58 wide shows five characters (4 pixels free each side).
#include "game/ui/EditFieldModel.h"

#include "tests/game/ui/EditFieldTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace EditFieldTest;

// One row of a table: a starting field, the keys sent to it and the state expected afterwards. The
// defaulted members come last so that most rows can leave them out.
struct EditCase
{
    const char* name;
    std::u16string start; // given with SetText (all selected, the caret at the end)
    // Steps are separated by spaces: "=abc" types characters, "#e9" sends one character by its hex
    // code, "K13" sends a key by number, and S-, C- and CS- hold Shift, Ctrl or both.
    std::u16string script;
    std::u16string text;
    int caret;
    // The fixed end of the selection, with the caret as the other end; -1 means nothing is
    // selected. It can lie after the caret, as when Shift and Home select backwards.
    int anchor;
    // Index of the first character shown.
    int scroll = 0;
    // What the clipboard holds before the script runs, not what is expected afterwards; Run leaves
    // the final contents in lastClipboard.
    std::u16string clipboard = u"";
    // Room for 19 characters, more than the field can hold, so rows with this width never need to
    // scroll.
    int width = 200;
    int maxLength = -1;
};

// Holds the rules that must be true after every step, so a caret or scroll that leaves the text
// for a moment is caught even when the final state looks right.
void ExpectInside(const EditFieldModel& model, const std::string& where)
{
    const int length = int(model.GetText().size());
    EXPECT_LE(length, EditFieldModel::kHardLimit) << where;
    // A negative maximum means no maximum, which leaves the hard limit alone to bound the text.
    if (model.GetMaxLength() >= 0) {
        EXPECT_LE(length, model.GetMaxLength()) << where;
    }
    EXPECT_GE(model.GetCaret(), 0) << where;
    EXPECT_LE(model.GetCaret(), length) << where;
    EXPECT_GE(model.GetAnchor(), -1) << where;
    EXPECT_LE(model.GetAnchor(), length) << where;
    EXPECT_GE(model.GetScroll(), 0) << where;
    // The scroll may equal the length: backspacing can remove the last character shown, and one
    // row of the Scroll table ends at 7 with seven characters.
    EXPECT_LE(model.GetScroll(), length) << where;
}

// Runs table rows, each on a new model, font and clipboard, so no undo state, scroll or selection
// passes from one row to the next.
class EditFieldModelTable : public ::testing::Test
{
protected:
    void Run(const EditCase& c)
    {
        FixedFont font;
        RecordingClipboard clipboard;
        clipboard.contents = c.clipboard;
        EditFieldModel model;
        model.SetFont(&font);
        model.SetClipboard(&clipboard);
        model.SetWidth(c.width);
        model.SetMaxLength(c.maxLength);
        // The width and the maximum are set before the text. SetText selects everything, which is
        // why many scripts open with HOME or END to drop that selection first.
        model.SetText(c.start, true);
        int index = 0;
        for (const Step& step : ParseSteps(c.script)) {
            model.ProcessKey(step.key, step.character, step.modifiers);
            ExpectInside(model, std::string(c.name) + " step " + std::to_string(index++));
        }
        EXPECT_EQ(model.GetText(), c.text) << c.name;
        EXPECT_EQ(model.GetCaret(), c.caret) << c.name;
        EXPECT_EQ(model.GetAnchor(), c.anchor) << c.name;
        EXPECT_EQ(model.GetScroll(), c.scroll) << c.name;
        lastClipboard = clipboard.contents;
    }

    std::u16string lastClipboard;
};

TEST_F(EditFieldModelTable, TypingAndLimits)
{
    // The two limits act differently. At 15 characters a typed one is ignored, even at the start
    // of the text, while under a maximum of 12 an "x" typed at the start goes in and pushes out
    // the final "l".
    const EditCase cases[] = {
        {"typing", u"", u"=abc", u"abc", 3, -1},
        {"sixteenth character does nothing", u"", u"=abcdefghijklmno =p", u"abcdefghijklmno", 15, -1},
        {"full field typed into at the start", u"abcdefghijklmno", u"HOME =p", u"abcdefghijklmno", 0, -1},
        {"maximum length", u"", u"=abcdefghijklmn", u"abcdefghijkl", 12, -1, 0, u"", 200, 12},
        // The text is cut at its end, whatever was typed where.
        {"maximum length cuts the end", u"abcdefghijkl", u"HOME =x", u"xabcdefghijk", 1, -1, 0, u"", 200, 12},
        {"space cannot be typed", u"", u"=ab SP =c", u"abc", 3, -1},
        {"set text is replaced by typing", u"old", u"=n", u"n", 1, -1},
        {"wide characters", u"", u"#e9 #416 #7f", u"\u00e9\u0416\u007f", 3, -1},
        {"characters the font lacks", u"", u"=a #4e00 #1f =b", u"ab", 2, -1},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST_F(EditFieldModelTable, Paste)
{
    // Without a selection the text and the paste together must stay below 15: 10 + 4 goes in, 10 +
    // 5 is refused whole, although typing may reach 15. Over a selection the paste is cut instead:
    // 14 kept characters and 14 pasted ones leave only the "A".
    const EditCase cases[] = {
        {"four into ten", u"abcdefghij", u"END ^V", u"abcdefghijwxyz", 14, -1, 0, u"wxyz"},
        {"five into ten does nothing", u"abcdefghij", u"HOME ^V", u"abcdefghij", 0, -1, 0, u"vwxyz"},
        {"first line only", u"", u"^V", u"ab", 2, -1, 0, u"ab\r\ncd"},
        {"nothing before the line feed", u"", u"^V", u"", 0, -1, 0, u"\ncd"},
        {"undrawable characters left out", u"", u"^V", u"abc", 3, -1, 0, u"a\tb\u4e00c"},
        {"cyrillic", u"", u"^V", u"\u0418\u0433\u0440\u043e\u043a", 5, -1, 0,
         u"\u0418\u0433\u0440\u043e\u043a"},
        // Replacing a selection has no length test: the caps cut the result, and the caret
        // stays in what is left.
        {"over a selection beyond the cap", u"abcdefghijklmno", u"END S-L ^V", u"abcdefghijklmnA", 15, -1, 0,
         u"ABCDEFGHIJKLMN"},
        {"over a selection beyond the maximum", u"abcdefghij", u"END S-L ^V", u"abcdefghiA", 10, -1, 0,
         u"ABCDEFGHIJKLMN", 200, 10},
        {"shift keeps the anchor", u"abcdefghijklmno", u"S-^V", u"ABCDEFGHIJKLMNO", 15, 0, 0,
         u"ABCDEFGHIJKLMNOPQ"},
        // Nothing to paste: nothing is inserted and the selection goes, unless Shift is held.
        {"empty clipboard", u"abc", u"^V", u"abc", 3, -1},
        {"empty clipboard with shift", u"abc", u"S-^V", u"abc", 3, 0},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST_F(EditFieldModelTable, SelectionAndMoves)
{
    // In "ab cd_ef" Ctrl+Right from 0 passes "ab" to 2, the gap to 3 and one step more to 4.
    // Ctrl+Left from the end stops at 3, the start of "cd_ef", because the underscore belongs to
    // the word.
    const EditCase cases[] = {
        {"shift extends, typing replaces", u"abcdef", u"END S-L S-L =X", u"abcdX", 5, -1},
        {"left jumps to the selection start", u"abcdef", u"END S-L S-L L", u"abcdef", 4, -1},
        {"right jumps to the selection end", u"abcdef", u"R", u"abcdef", 6, -1},
        {"shift home", u"abc", u"END S-HOME", u"abc", 0, 3},
        {"left stops at the start", u"ab", u"HOME L", u"ab", 0, -1},
        {"right stops at the end", u"ab", u"END R C-R", u"ab", 2, -1},
        // Ctrl+Right passes the word, the gap up to the next word, then one plain step more.
        {"ctrl right", u"ab cd_ef", u"HOME C-R", u"ab cd_ef", 4, -1},
        {"ctrl right twice", u"ab cd_ef", u"HOME C-R C-R", u"ab cd_ef", 8, -1},
        {"ctrl right over a wide gap", u"ab  cd", u"HOME C-R", u"ab  cd", 5, -1},
        {"ctrl right with a selection", u"ab cd", u"C-R", u"ab cd", 5, -1},
        {"ctrl left", u"ab cd_ef", u"END C-L", u"ab cd_ef", 3, -1},
        {"ctrl left twice", u"ab cd_ef", u"END C-L C-L", u"ab cd_ef", 0, -1},
        {"ctrl shift left selects a word", u"ab cd_ef", u"END CS-L", u"ab cd_ef", 3, 8},
        {"cyrillic words", u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", u"END C-L",
         u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440", 7, -1},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST_F(EditFieldModelTable, DeletingAndClipboard)
{
    // "backspace inside" moves from 4 back to 2, removes the "b" before the caret and ends at 1.
    // Delete takes the character after the caret, so the caret stays where it was.
    const EditCase cases[] = {
        {"backspace", u"abc", u"END BS", u"ab", 2, -1},
        {"backspace inside", u"abcd", u"END L L BS", u"acd", 1, -1},
        {"backspace at the start", u"abc", u"HOME BS", u"abc", 0, -1},
        {"backspace over a selection", u"abc", u"BS", u"", 0, -1},
        {"delete", u"abc", u"HOME DEL", u"bc", 0, -1},
        {"delete at the end", u"abc", u"END DEL", u"abc", 3, -1},
        {"delete over a selection", u"abcd", u"END S-L S-L DEL", u"ab", 2, -1},
        {"cut", u"abcd", u"END S-L S-L ^X", u"ab", 2, -1, 0, u""},
        {"copy keeps the selection", u"abc", u"^C", u"abc", 3, 0},
    };
    for (const EditCase& c : cases)
        Run(c);

    // Here the selection runs backwards, caret 1 and anchor 3, and the copy must still be
    // characters 1 and 2 in text order.
    Run({"copy", u"ab\u0416d", u"END L S-L S-L ^C", u"ab\u0416d", 1, 3});
    EXPECT_EQ(lastClipboard, u"b\u0416");
    Run({"cut", u"abcd", u"HOME S-R S-R ^X", u"cd", 0, -1});
    EXPECT_EQ(lastClipboard, u"ab");
    // Without a selection nothing reaches the clipboard.
    Run({"copy nothing", u"abc", u"END ^C ^X", u"abc", 3, -1, 0, u"kept"});
    EXPECT_EQ(lastClipboard, u"kept");
}

TEST_F(EditFieldModelTable, Undo)
{
    // There is one level of undo, and a second ^Z swaps back. After "=ab L =c" the text is "acb";
    // ^Z returns "ab" with the caret at 1, because the move began a new run, and another ^Z brings
    // back "acb" with the caret at 2.
    const EditCase cases[] = {
        {"typing run", u"", u"=abc ^Z", u"", 0, -1},
        {"undo toggles", u"", u"=abc ^Z ^Z", u"abc", 3, -1},
        {"a move ends the run", u"", u"=ab L =c ^Z", u"ab", 1, -1},
        {"and redo", u"", u"=ab L =c ^Z ^Z", u"acb", 2, -1},
        {"backspaces join the typing run", u"", u"=abc BS BS ^Z", u"", 0, -1},
        {"backspace after a move", u"", u"=abc L BS ^Z", u"abc", 2, -1},
        {"delete run", u"abcd", u"HOME R DEL DEL ^Z", u"abcd", 1, -1},
        {"cut, selection restored", u"abc", u"^X ^Z", u"abc", 3, 0},
        {"paste", u"ab", u"END ^V ^Z", u"ab", 2, -1, 0, u"xy"},
        {"replacing a selection", u"abc", u"=x ^Z", u"abc", 3, 0},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST_F(EditFieldModelTable, UnhandledStepsAndTheSelection)
{
    // A key press arrives before the character it makes. If the digit key dropped the selection,
    // the "1" after it would be added to give "abc1" instead of replacing the text.
    const EditCase cases[] = {
        // Characters the field cannot type, and Shift and Ctrl alone, leave the selection.
        {"ignored characters", u"abc", u"#8 #1 #9 #d #4e00 SP K16 K17", u"abc", 3, 0},
        // A key the field has no use for drops the selection, unless Shift is held.
        {"a function key", u"abc", u"K112", u"abc", 3, -1},
        {"enter", u"abc", u"K13", u"abc", 3, -1},
        {"escape", u"abc", u"K27", u"abc", 3, -1},
        {"up", u"abc", u"K38", u"abc", 3, -1},
        {"ctrl and down", u"abc", u"C-K40", u"abc", 3, -1},
        {"shift and enter", u"abc", u"S-K13 S-K40", u"abc", 3, 0},
        // A key followed by its character keeps the selection for that character to replace.
        {"digit key then its character", u"abc", u"K49 =1", u"1", 1, -1},
        {"number pad key then its character", u"abc", u"K97 =1", u"1", 1, -1},
        {"sign key then its character", u"abc", u"K190 =.", u".", 1, -1},
        {"letter key then its character", u"abc", u"K65 =a", u"a", 1, -1},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST_F(EditFieldModelTable, Scroll)
{
    // At width 58 there are 50 pixels for text. Typing ten characters one by one ends at scroll 6,
    // with four characters before the caret, while END from scroll 0 jumps by ten and is held at
    // 9, the last character.
    const EditCase cases[] = {
        {"typing scrolls one at a time", u"", u"=abcdefghij", u"abcdefghij", 10, -1, 6, u"", 58},
        {"home scrolls back", u"", u"=abcdefghij HOME", u"abcdefghij", 0, -1, 0, u"", 58},
        {"end jumps by ten, held at the last character", u"", u"=abcdefghij HOME END", u"abcdefghij", 10, -1,
         9, u"", 58},
        {"backspacing past the scroll jumps back by ten", u"", u"=abcdefghij HOME END BS BS BS", u"abcdefg",
         7, -1, 7, u"", 58},
        // Narrower than one character: the scroll goes as far as it can and stops.
        {"narrow field", u"", u"=abc", u"abc", 3, -1, 2, u"", 12},
        {"narrow field, end", u"abcdefghijklmno", u"HOME END", u"abcdefghijklmno", 15, -1, 14, u"", 12},
        {"too narrow to scroll right", u"", u"=abc", u"abc", 3, -1, 0, u"", 8},
    };
    for (const EditCase& c : cases)
        Run(c);
}

TEST(EditFieldModel, SetTextSelectsAllAndScrollsOnRequest)
{
    FixedFont font;
    EditFieldModel model;
    model.SetFont(&font);
    model.SetWidth(58);
    // False lets the view follow the caret to the end of the text; true, used below, shows the
    // text from its start although the caret is at the end here too.
    model.SetText(u"abcdefghij", false);
    EXPECT_EQ(model.GetCaret(), 10);
    EXPECT_EQ(model.GetAnchor(), 0);
    EXPECT_EQ(model.GetScroll(), 9);
    model.SetText(u"abcdefghij", true);
    EXPECT_EQ(model.GetScroll(), 0);
    // A shorter text pulls the scroll back to its caret.
    model.SetText(u"abcdefghij", false);
    model.SetText(u"ab", false);
    EXPECT_EQ(model.GetScroll(), 0);
}

TEST(EditFieldModel, CharIndexAtX)
{
    FixedFont font;
    EditFieldModel model;
    model.SetFont(&font);
    model.SetWidth(200);
    model.SetText(u"abcd", true);
    // Index i + 1 from the middle of character i plus 5 pixels.
    const struct
    {
        int x;
        int index;
    } cases[] = {{-50, 0}, {0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 3}, {40, 4}, {1000, 4}};
    // Characters are 10 pixels wide, so index 1 begins at x 10 and index 2 at x 20. Positions
    // outside the text are held to 0 and to the length, 4.
    for (const auto& c : cases)
        EXPECT_EQ(model.CharIndexAtX(c.x), c.index) << c.x;

    // Scrolled: measured from the first character shown, but never less than 0.
    model.SetWidth(38);
    model.SetText(u"abcdefgh", false);
    ASSERT_EQ(model.GetScroll(), 7);
    EXPECT_EQ(model.CharIndexAtX(0), 0);
    // Character 7 is the first shown, so 10 pixels to the right of the left edge is index 8, the
    // end of the text.
    EXPECT_EQ(model.CharIndexAtX(10), 8);
}

TEST(EditFieldModel, WordCharacters)
{
    // The Cyrillic letters counted are U+0410 to U+044F, given here by both ends and one from the
    // middle.
    for (char16_t c : std::u16string(u"AZaz09_\u0410\u044f\u0416"))
        EXPECT_TRUE(EditFieldModel::IsWordChar(c)) << int(c);
    // Most of these sit right beside an accepted range, such as "@" before "A" and U+0450 after
    // U+044F, so a bound that is off by one fails here. Accented Latin letters don't count either.
    for (char16_t c : std::u16string(u" -.@[`{\u040f\u0450\u0451\u00e9"))
        EXPECT_FALSE(EditFieldModel::IsWordChar(c)) << int(c);
}

TEST(EditFieldModel, MouseSelection)
{
    FixedFont font;
    EditFieldModel model;
    model.SetFont(&font);
    model.SetWidth(200);
    model.SetText(u"ab cd", true);

    // A click places the caret; a drag selects from it.
    model.MouseDown(25, 1);
    // x 25 lies between the steps at 20 and 30, which gives index 2. The anchor appears only with
    // the drag, at the index where the button went down.
    EXPECT_EQ(model.GetCaret(), 2);
    EXPECT_EQ(model.GetAnchor(), -1);
    model.MouseDrag(45);
    EXPECT_EQ(model.GetAnchor(), 2);
    EXPECT_EQ(model.GetCaret(), 4);
    model.MouseUp(45);
    EXPECT_EQ(model.GetAnchor(), 2);

    // A drag that ends where it started selects nothing.
    model.MouseDown(25, 1);
    model.MouseDrag(25);
    model.MouseUp(25);
    EXPECT_EQ(model.GetAnchor(), -1);
    EXPECT_EQ(model.GetCaret(), 2);

    // A double click selects the word and the gap after it, again on release.
    const struct
    {
        int x;
        int anchor;
        int caret;
    } words[] = {{10, 0, 3}, {25, 0, 3}, {35, 3, 5}, {1000, -1, 5}};
    // The text is "ab cd": x 25 falls on index 2, in the gap, and still selects the first word
    // with its gap, 0 to 3. Past the end there is no word to take, so only the caret is placed.
    for (const auto& w : words) {
        model.MouseDown(w.x, 2);
        EXPECT_EQ(model.GetAnchor(), w.anchor) << w.x;
        EXPECT_EQ(model.GetCaret(), w.caret) << w.x;
        model.MouseUp(w.x);
        EXPECT_EQ(model.GetAnchor(), w.anchor) << w.x;
        EXPECT_EQ(model.GetCaret(), w.caret) << w.x;
    }
}

TEST(EditFieldModel, CaretBlinksEvery41Updates)
{
    FixedFont font;
    EditFieldModel model;
    model.SetFont(&font);
    model.SetWidth(200);
    model.SetText(u"ab", true);
    EXPECT_FALSE(model.IsCaretShown());
    model.GotFocus();
    std::vector<int> flips;
    for (int update = 1; update <= 123; ++update)
        if (model.Update())
            flips.push_back(update);
    // Update returns true only when the caret changes. Three changes end with it hidden, so
    // getting the focus starts with it shown.
    EXPECT_EQ(flips, (std::vector<int>{41, 82, 123}));
    EXPECT_FALSE(model.IsCaretShown());
    // Moving the caret shows it and restarts the count.
    for (int update = 0; update < 20; ++update)
        model.Update();
    model.ProcessKey(37, 0, {});
    EXPECT_TRUE(model.IsCaretShown());
    // Twenty updates were counted before the key. Without the restart the next change would come
    // on the 21st update, inside this loop.
    for (int update = 0; update < 40; ++update)
        EXPECT_FALSE(model.Update());
    EXPECT_TRUE(model.Update());
    model.LostFocus();
    EXPECT_FALSE(model.IsCaretShown());
}

TEST(EditFieldModel, WithoutFontNothingIsAccepted)
{
    RecordingClipboard clipboard;
    clipboard.contents = u"xy";
    EditFieldModel model;
    model.SetClipboard(&clipboard);
    model.SetWidth(200);
    model.SetText(u"ab", true);
    // SetText works without a font, but no key, paste or undo is handled, and the mouse calls
    // below change nothing either.
    for (const Step& step : ParseSteps(u"=c ^V BS DEL HOME L ^Z"))
        EXPECT_FALSE(model.ProcessKey(step.key, step.character, step.modifiers));
    model.MouseDown(1, 2);
    model.MouseDrag(0);
    model.MouseUp(0);
    EXPECT_EQ(model.GetText(), u"ab");
    // The caret and the anchor are still those SetText left, with the whole text selected.
    EXPECT_EQ(model.GetCaret(), 2);
    EXPECT_EQ(model.GetAnchor(), 0);
}

} // namespace
