/*
 * A text field that leaves text, caret, selection and scroll to its EditFieldModel and handles
 * input routing and drawing itself. Keys, mouse and focus changes go to the model, after which
 * MarkDirty requests a redraw and invalidates the cached text image. Draw paints the background,
 * has RenderText refill the image when it is missing, of the wrong size or invalid, and then
 * copies it to the screen. A change that affects the text's look must therefore clear
 * mTextImageValid, or the old picture stays.
 */
#include "game/ui/KtEditWidget.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/DrawStateHash.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/GameLog.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtFont.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
// These two index the widget manager's mKeyDown table, from which ProcessKey reads the modifiers.
constexpr int kEditKeyShift = 0x10;
constexpr int kEditKeyControl = 0x11;
// The letter keys arrive again as characters.
constexpr int kFirstLetterKey = 0x41;
constexpr int kLastLetterKey = 0x5A;
// The text area leaves this many pixels free on each side.
constexpr int kEditTextInset = 4;

// Base 16 lets strtoul accept the digits with or without "0x". Text that is no number gives 0 and
// still returns true; only an absent attribute leaves the colour as it was.
bool ReadEditHexColor(XmlNode element, const char* name, Kesto::ColorRgba& color)
{
    char text[128] = {};
    if (!XmlGetAttr(element, name, text, sizeof(text)))
        return false;
    color = Kesto::ColorRgba(uint32_t(std::strtoul(text, nullptr, 16)));
    return true;
}

// The position in kIds is the index into mAttrs. RenderText draws in that order, so shadow and
// stroke end up beneath the normal text; an unknown id gives -1.
int TextAttrIndex(const char* id)
{
    static const char* const kIds[] = {"shadow", "stroke", "normal"};
    for (int index = 0; index < KtEditWidget::kTextAttrCount; ++index)
        if (std::strcmp(id, kIds[index]) == 0)
            return index;
    return -1;
}

} // namespace

// Without an app, copying does nothing and pasting yields an empty string.
void KtEditWidget::AppClipboard::Copy(const std::u16string& text)
{
    if (Kesto::KestoAppBase* app = mOwner.GetServices().app)
        app->CopyToClipboardWide(text);
}

std::u16string KtEditWidget::AppClipboard::Paste()
{
    Kesto::KestoAppBase* app = mOwner.GetServices().app;
    return app ? app->GetClipboardTextWide() : std::u16string();
}

KtEditWidget::KtEditWidget(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{
    // The model keeps working through this member of the widget, so cut, copy and paste reach the
    // app's clipboard by way of mOwner.
    mModel.SetClipboard(&mClipboard);
}

KtEditWidget::~KtEditWidget() = default;

// ---- Loading and setting ---------------------------------------------------------------------

void KtEditWidget::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    // The common attributes come first because the backgrounds below are loaded with mWidth and
    // mHeight.
    LoadAttributes(element);
    ReadEditHexColor(element, "hilite_color", mHighlightColor);
    for (XmlNode child = element.first_child(); child; child = child.next_sibling()) {
        char id[128] = {};
        if (!XmlGetAttr(child, "id", id, sizeof(id)))
            continue;
        if (std::strcmp(child.name(), "textattr") == 0) {
            const int index = TextAttrIndex(id);
            if (index < 0)
                continue;
            TextAttr attr;
            ReadEditHexColor(child, "color", attr.color);
            // The highlight colour starts as the normal one, so a missing "hcolor" leaves the text
            // the same colour when highlighted. This must stay between the two reads.
            attr.highlightColor = attr.color;
            ReadEditHexColor(child, "hcolor", attr.highlightColor);
            char font[128] = {};
            if (services.fonts && XmlGetAttr(child, "font", font, sizeof(font)))
                attr.font = services.fonts->GetFont(font);
            SetTextAttr(index, attr.font, attr.color, attr.highlightColor);
        } else if (std::strcmp(child.name(), "texture") == 0 && services.textures) {
            // State 0 is the normal background and 1 the disabled one, the same indexes
            // SetStateImage takes; other ids are skipped.
            const int state = std::strcmp(id, "normal") == 0 ? 0 : std::strcmp(id, "disabled") == 0 ? 1 : -1;
            if (state >= 0)
                mBackgrounds[state].LoadFromXml(child, mWidth, mHeight, *services.textures);
        }
    }
    if (!mAttrs[kNormalAttr].font) {
        std::string name;
        XmlGetAttrStringA(element, "name", name);
        Log("ERROR: Edit field '%s' has no \"normal\" text font; it takes no input", name.c_str());
    }
}

void KtEditWidget::SetStateImage(int state, const KtImageHandle& image, const Kesto::IntRect& source)
{
    if (state < 0 || state > 1)
        return;
    mBackgrounds[state].Reset(image);
    mBackgrounds[state].SetSourceRect(source);
}

void KtEditWidget::SetImageAll(const KtImageHandle& image)
{
    for (KtTexture& background : mBackgrounds)
        background.Reset(image);
}

void KtEditWidget::SetTextAttr(int index, Kesto::Font* font, const Kesto::ColorRgba& color,
                               const Kesto::ColorRgba& highlightColor)
{
    if (index < 0 || index >= kTextAttrCount)
        return;
    mAttrs[index] = TextAttr{font, color, highlightColor};
    // The model is given the font of the normal layer only, the same one RenderText uses to size
    // the caret and selection. Shadow and stroke fonts affect drawing alone.
    if (index == kNormalAttr)
        mModel.SetFont(font);
    mTextImageValid = false;
}

void KtEditWidget::SetText(const std::u16string& text, bool resetScroll)
{
    mModel.SetText(text, resetScroll);
    mTextImageValid = false;
    MarkDirty();
}

void KtEditWidget::SelectWord()
{
    mModel.SelectWord();
}

int KtEditWidget::CharIndexAtX(int x, int /*y*/)
{
    return mModel.CharIndexAtX(x);
}

void KtEditWidget::ScrollToCaret(bool bigStep)
{
    const int before = mModel.GetScroll();
    mModel.ScrollToCaret(bigStep);
    // Only a real change of scroll costs a redraw; Resize calls this even when the caret is
    // already in view.
    if (mModel.GetScroll() != before)
        MarkDirty();
}

std::string KtEditWidget::DescribeState() const
{
    std::string text = Kesto::Platform::Utf16ToUtf8(mModel.GetText());
    std::string quoted = "text=\"";
    // Quotes and backslashes get a backslash in front, so a"b becomes text="a\"b". Going byte by
    // byte is fine in UTF-8, where bytes of multi-byte characters are never ASCII.
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// ---- Keys ------------------------------------------------------------------------------------

void KtEditWidget::KeyDown(int key)
{
    // Codes 0x41 to 0x5A are left to KeyChar, or a typed letter would be processed twice. The base
    // class still receives every key.
    if (key < kFirstLetterKey || key > kLastLetterKey)
        ProcessKey(key, 0);
    Kesto::Widget::KeyDown(key);
}

void KtEditWidget::KeyChar(char16_t character)
{
    ProcessKey(0, character);
}

// Callers fill in one argument and pass 0 for the other: KeyDown gives a key code, KeyChar a
// character. The cached image is dropped whether or not the model then reports a change.
void KtEditWidget::ProcessKey(int key, char16_t character)
{
    mTextImage.reset();
    mTextImageValid = false;
    const Kesto::WidgetManager* manager = GetServices().widgets;
    EditFieldModel::Modifiers modifiers;
    if (manager) {
        modifiers.shift = manager->mKeyDown[kEditKeyShift];
        modifiers.ctrl = manager->mKeyDown[kEditKeyControl];
    }
    // Enter and Escape belong to the dialog that holds the field's own container; the manager
    // at the top of the tree is no widget and gets nothing.
    if (key == kKeyEnter || key == kKeyEscape) {
        // The dialog sits two levels up: the field's container, then that container's parent. The
        // dynamic_cast gives null when that parent is not a widget. KeyChar passes key 0, so an
        // Enter that also arrives as a character does not reach the dialog twice. The model still
        // gets the key afterwards.
        Kesto::WidgetContainer* parent = GetParent();
        auto* dialog = parent ? dynamic_cast<Kesto::Widget*>(parent->GetParent()) : nullptr;
        if (dialog)
            dialog->KeyDown(key);
    }
    if (mModel.ProcessKey(key, character, modifiers))
        MarkDirty();
}

// ---- Mouse -----------------------------------------------------------------------------------

void KtEditWidget::MouseDown(int x, int /*y*/, int /*button*/, int clickCount)
{
    // The mouse handlers mark the field dirty without asking whether the model changed, unlike
    // ProcessKey.
    mModel.MouseDown(x, clickCount);
    MarkDirty();
}

void KtEditWidget::MouseUp(int x, int /*y*/, int /*button*/, int /*clickCount*/)
{
    mModel.MouseUp(x);
    MarkDirty();
}

void KtEditWidget::MouseDrag(int x, int /*y*/)
{
    mModel.MouseDrag(x);
    MarkDirty();
}

void KtEditWidget::SetCursorMode(const char* mode)
{
    if (CursorManager* cursors = GetServices().cursors)
        cursors->SetCursor(mode);
}

void KtEditWidget::MouseEnter()
{
    KtCandyWidget::MouseEnter();
    SetCursorMode("text");
}

void KtEditWidget::MouseLeave()
{
    KtCandyWidget::MouseLeave();
    SetCursorMode("normal");
}

// ---- Focus, update, state --------------------------------------------------------------------

void KtEditWidget::GotFocus()
{
    KtCandyWidget::GotFocus();
    mModel.GotFocus();
    MarkDirty();
}

void KtEditWidget::LostFocus()
{
    KtCandyWidget::LostFocus();
    mModel.LostFocus();
    MarkDirty();
}

void KtEditWidget::Update()
{
    KtCandyWidget::Update();
    // The focus test comes first, so the model is not updated while the field lacks the focus.
    if (mHasFocus && mModel.Update())
        MarkDirty();
}

void KtEditWidget::MarkDirty()
{
    KtCandyWidget::MarkDirty();
    // Every redraw request made through this override also makes the text image stale, so handlers
    // need not clear the flag themselves.
    mTextImageValid = false;
}

void KtEditWidget::Resize(int x, int y, int width, int height)
{
    KtCandyWidget::Resize(x, y, width, height);
    // Dropping the image is enough here: Draw creates a new one and clears mTextImageValid itself.
    // The model is given mWidth after the base call has applied the new size, and the caret is
    // then scrolled into view for that width.
    mTextImage.reset();
    mModel.SetWidth(mWidth);
    ScrollToCaret(false);
}

void KtEditWidget::Activate()
{
    // The frames locked here are unlocked in Deactivate, so the two calls must stay paired.
    for (KtTexture& background : mBackgrounds)
        background.LockFrames();
}

void KtEditWidget::Deactivate()
{
    for (KtTexture& background : mBackgrounds)
        background.UnlockFrames();
    mTextImage.reset();
    // A field taken off the screen gives up the keyboard: letters typed on another screen
    // must not edit a text nobody sees, nor hand an Enter to a panel that is gone.
    Kesto::WidgetManager* manager = GetManager();
    // The focus is cleared only if this field holds it, so hiding one field does not take the
    // keyboard from another.
    if (manager && manager->mFocusWidget == this)
        manager->SetFocus(nullptr);
}

// ---- Drawing ---------------------------------------------------------------------------------

void KtEditWidget::RenderText()
{
    // Needs an existing mTextImage, which Draw ensures just before the call. The text is drawn
    // twice: first whole in its normal colours, then again clipped to the selection or caret,
    // which recolours just that part.
    Kesto::MemoryImage& image = *mTextImage;
    image.ClearAll();
    Kesto::Font* normal = mAttrs[kNormalAttr].font;
    if (!normal)
        return;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const std::u16string& text = mModel.GetText();
    // The start is capped at the text's length, because substr throws when it lies beyond the end.
    const std::u16string shown = text.substr(std::min(size_t(mModel.GetScroll()), text.size()));
    auto drawAttrs = [&](Kesto::Graphics& g, bool highlight) {
        for (const TextAttr& attr : mAttrs) {
            if (!attr.font)
                continue;
            g.SetFont(attr.font);
            g.SetColor(highlight ? attr.highlightColor : attr.color);
            // The y is a baseline that centres the line: image height 30, font height 20 and
            // ascent 15 give 5 + 15 = 20.
            g.DrawString(shown, kEditTextInset, (height - attr.font->GetHeight()) / 2 + attr.font->GetAscent());
        }
    };

    // The text in its colours.
    {
        Kesto::Graphics g(&image);
        g.SetFont(normal);
        g.SetClipRect(kEditTextInset, 0, width - 2 * kEditTextInset, height);
        drawAttrs(g, false);
    }

    // The selection, or a caret two pixels wide while it shows, redrawn in the highlight
    // colours over a highlight fill when the field has the focus.
    const int limit = std::max(0, width - 2 * kEditTextInset);
    int caretX = mModel.OffsetOf(mModel.GetCaret());
    int otherX = mModel.HasSelection() ? mModel.OffsetOf(mModel.GetAnchor()) : caretX + 2;
    // Moving the caret edge onto the other one makes it vanish. At 40 the span runs from 40 to 42
    // while shown, and from 42 to 42, zero wide, while hidden. With a selection, the same step
    // shifts the selection's caret end by two pixels.
    if (!mModel.IsCaretShown())
        caretX += 2;
    // Both ends are clamped to the text area, so a selection reaching past the visible part is
    // highlighted up to the edge. Image width 100 gives a limit of 92.
    caretX = std::clamp(caretX, 0, limit);
    otherX = std::clamp(otherX, 0, limit);
    Kesto::Graphics g(&image);
    g.SetFont(normal);
    const Kesto::IntRect span(std::min(caretX, otherX) + kEditTextInset, (height - normal->GetHeight()) / 2,
                              std::abs(caretX - otherX), normal->GetHeight());
    g.SetClipRect(span);
    if (mHasFocus) {
        g.SetColor(mHighlightColor);
        g.FillRect(span.mX, span.mY, span.mWidth, span.mHeight);
    }
    // Without the focus there is no fill and the text is redrawn in its normal colours, so the
    // selection does not stand out.
    drawAttrs(g, mHasFocus);
}

// Adds the values the field's drawing depends on, after the base class has added its own; a false
// from the base is passed on at once. Anything new that Draw or RenderText reads belongs here too,
// or a change to it would leave the hash the same.
bool KtEditWidget::HashDrawState(DrawStateHash& hash)
{
    if (!KtCandyWidget::HashDrawState(hash))
        return false;
    for (const KtTexture& background : mBackgrounds)
        background.HashDrawState(hash);
    for (const TextAttr& attr : mAttrs) {
        hash.Add(attr.font);
        for (const Kesto::ColorRgba& color : {attr.color, attr.highlightColor})
            hash.Add(color.mRed).Add(color.mGreen).Add(color.mBlue).Add(color.mAlpha);
    }
    hash.Add(mHighlightColor.mRed).Add(mHighlightColor.mGreen).Add(mHighlightColor.mBlue).Add(mHighlightColor.mAlpha);
    hash.Add(mModel.GetText()).Add(mModel.GetScroll()).Add(mModel.GetCaret()).Add(mModel.GetAnchor());
    hash.Add(mModel.IsCaretShown()).Add(mHasFocus);
    return true;
}

void KtEditWidget::Draw(Kesto::Graphics* g)
{
    const float alpha = PrepareColor(g);
    const Kesto::IntRect whole(0, 0, mWidth, mHeight);
    // A disabled field without a "disabled" texture falls back to the normal background.
    KtTexture& background = mDisabled && !mBackgrounds[1].IsEmpty() ? mBackgrounds[1] : mBackgrounds[0];
    background.DrawStretched(*g, whole);

    // The image takes the stored rectangle's size while the destination is the current mWidth by
    // mHeight, so a field shown at another size has its text scaled along with it. An empty stored
    // rectangle draws no text.
    const int width = mStoredRect.mWidth;
    const int height = mStoredRect.mHeight;
    if (width > 0 && height > 0) {
        // A new image has no content yet, so the flag is cleared to force RenderText below, even
        // if it was still set from the previous image.
        if (!mTextImage || mTextImage->GetWidth() != width || mTextImage->GetHeight() != height) {
            mTextImage = std::make_unique<Kesto::MemoryImage>();
            mTextImage->Create(width, height);
            mTextImageValid = false;
        }
        if (!mTextImageValid) {
            RenderText();
            mTextImageValid = true;
        }
        g->DrawImage(mTextImage.get(), whole, Kesto::IntRect(0, 0, width, height));
    }
    DrawDeveloperOutline(g, alpha);
}
