// Plays the input as edit-field steps (keys, characters, modifiers, clipboard texts, mouse
// clicks and drags, field widths and maximum lengths) on the editing rules and, without a
// clipboard, on a field widget inside a small dialog tree fed through a widget manager and drawn
// now and then. After every step the caret, the anchor and the scroll lie in the text, and a
// text a key or character edited keeps its limits.
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/ui/EditFieldModel.h"
#include "game/ui/KtEditWidget.h"
#include "game/ui/KtUiServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Widths of 0 to 12 pixels by character, so some characters cannot be drawn at all.
class VaryingFont : public Kesto::Font
{
public:
    VaryingFont()
    {
        mAscent = 9;
        mHeight = 12;
    }
    int CharWidth(char16_t c) override { return c < 32 ? 0 : int(c % 5) * 3; }
    int StringWidth(const std::u16string& text) override
    {
        int width = 0;
        for (char16_t c : text)
            width += CharWidth(c);
        return width;
    }
    Font* Duplicate() override { return new VaryingFont(*this); }
};

class FuzzClipboard : public EditFieldModel::Clipboard
{
public:
    void Copy(const std::u16string& text) override { contents = text; }
    std::u16string Paste() override { return contents; }
    std::u16string contents;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool AtEnd() const { return mPos >= mSize; }
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    char16_t Character()
    {
        // Mostly the characters the field treats specially, sometimes any 16-bit value.
        static const char16_t kCommon[] = {3,  8,    10,   13,   22,   24,    26,
                                           32, u'a', u'_', u'-', u'Z', 0x416, 0x4E00};
        uint8_t pick = Byte();
        if (pick < 200)
            return kCommon[pick % (sizeof kCommon / sizeof kCommon[0])];
        return char16_t(Byte() | Byte() << 8);
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckInside(const EditFieldModel& model)
{
    const int length = int(model.GetText().size());
    Check(model.GetCaret() >= 0 && model.GetCaret() <= length);
    Check(model.GetAnchor() >= -1 && model.GetAnchor() <= length);
    Check(model.GetScroll() >= 0 && model.GetScroll() <= length);
}

// One key or character on the editing rules. The text never outgrows the hard limit; the
// maximum length binds only a step that edited the text: a text set through SetText may be
// longer, and a step that only moves the caret or drops the selection leaves it so.
void EditStep(EditFieldModel& model, int key, char16_t character, EditFieldModel::Modifiers modifiers)
{
    const std::u16string before = model.GetText();
    const bool edited = model.ProcessKey(key, character, modifiers) && model.GetText() != before;
    Check(model.GetText().size() <= size_t(EditFieldModel::kHardLimit));
    if (edited)
        Check(model.GetMaxLength() < 0 || int(model.GetText().size()) <= model.GetMaxLength());
}

// The field two levels below a top-level widget, fed through the manager.
class WidgetHarness
{
public:
    WidgetHarness() : manager(nullptr)
    {
        services.widgets = &manager;
        top = new KtCandyWidget(nullptr, &services);
        auto* middle = new KtCandyWidget(top);
        top->AddNamedChild("middle", middle);
        field = new KtEditWidget(middle);
        middle->AddNamedChild("field", field);
        field->SetTextAttr(KtEditWidget::kNormalAttr, &font, Kesto::ColorRgba(0, 0, 0),
                           Kesto::ColorRgba(9, 9, 9));
        field->Resize(0, 0, 100, 20);
        manager.AddChild(top);
        top->SetVisible(true);
        middle->SetVisible(true);
        field->SetVisible(true);
        manager.SetFocus(field);
        screen.Create(128, 32);
    }
    ~WidgetHarness()
    {
        manager.SetFocus(nullptr);
        manager.RemoveChild(top);
        delete top;
    }

    void Key(int key, EditFieldModel::Modifiers modifiers)
    {
        Hold(modifiers, true);
        manager.KeyDown(key);
        manager.KeyUp(key);
        Hold(modifiers, false);
    }
    void Char(char16_t character, EditFieldModel::Modifiers modifiers)
    {
        Hold(modifiers, true);
        manager.KeyChar(character);
        Hold(modifiers, false);
    }
    void Draw()
    {
        Kesto::Graphics g(&screen);
        field->Draw(&g);
    }

    VaryingFont font;
    Kesto::WidgetManager manager;
    KtUiServices services;
    KtCandyWidget* top = nullptr;
    KtEditWidget* field = nullptr;
    Kesto::MemoryImage screen;

private:
    void Hold(EditFieldModel::Modifiers modifiers, bool down)
    {
        if (modifiers.shift)
            down ? manager.KeyDown(0x10) : manager.KeyUp(0x10);
        if (modifiers.ctrl)
            down ? manager.KeyDown(0x11) : manager.KeyUp(0x11);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kKeys[] = {8, 13, 16, 17, 27, 35, 36, 37, 38, 39, 40, 46, 0x41, 0x70};
    VaryingFont font;
    FuzzClipboard clipboard;
    EditFieldModel model;
    model.SetFont(&font);
    model.SetClipboard(&clipboard);
    model.SetWidth(100);
    WidgetHarness harness;
    KtEditWidget& field = *harness.field;
    Reader in(data, size);
    for (int step = 0; step < 4096 && !in.AtEnd(); ++step) {
        const uint8_t op = in.Byte();
        const EditFieldModel::Modifiers modifiers{(op & 0x10) != 0, (op & 0x20) != 0};
        switch (op & 0x0F) {
        case 0:
        case 1:
        case 2: {
            const uint8_t pick = in.Byte();
            const int key = pick < 128 ? kKeys[pick % (sizeof kKeys / sizeof kKeys[0])] : pick;
            EditStep(model, key, 0, modifiers);
            harness.Key(key, modifiers);
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6: {
            const char16_t character = in.Character();
            EditStep(model, 0, character, modifiers);
            harness.Char(character, modifiers);
            break;
        }
        case 7: {
            std::u16string text;
            for (int count = in.Byte() % 40; count > 0; --count)
                text += in.Character();
            clipboard.contents = text;
            break;
        }
        case 8: {
            const int x = int(in.Byte()) - 20;
            const int clicks = 1 + in.Byte() % 3;
            model.MouseDown(x, clicks);
            field.MouseDown(x, 5, 0, clicks);
            break;
        }
        case 9: {
            const int x = int(in.Byte()) - 20;
            model.MouseDrag(x);
            field.MouseDrag(x, 5);
            break;
        }
        case 10: {
            const int x = int(in.Byte()) - 20;
            model.MouseUp(x);
            field.MouseUp(x, 5, 0, 1);
            break;
        }
        case 11: {
            // Widths from none to wider than the text can be, the narrow ones most often.
            const int width = int(in.Byte() % 64) * (op & 0x10 ? 8 : 1) - 4;
            model.SetWidth(width);
            model.ScrollToCaret(modifiers.ctrl);
            field.Resize(0, 0, width, 20);
            break;
        }
        case 12: {
            const int length = int(in.Byte() % 20) - 1;
            model.SetMaxLength(length);
            field.SetMaxLength(length);
            break;
        }
        case 13: {
            std::u16string text;
            for (int count = in.Byte() % 16; count > 0; --count)
                text += in.Character();
            model.SetText(text, modifiers.shift);
            field.SetText(text, modifiers.shift);
            break;
        }
        case 14:
            model.GotFocus();
            for (int updates = in.Byte(); updates > 0; --updates) {
                model.Update();
                field.Update();
            }
            harness.Draw();
            break;
        default: {
            const int x = int(in.Byte()) * 2 - 100;
            model.SelectWord();
            model.CharIndexAtX(x);
            field.SelectWord();
            field.CharIndexAtX(x, 5);
            harness.Draw();
            break;
        }
        }
        CheckInside(model);
        CheckInside(field.GetModel());
    }
    return 0;
}
