/*
 * Renders a localised text into an image of its box's size, which the base class then places,
 * tints and draws like a loaded picture. It replaces only the source step of the base Load, so
 * mask, pivot and the other state are still read there afterwards.
 */
#include "game/ui/KtComixObjectText.h"

#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/ui/ComixScene.h"
#include "game/ui/ComixValues.h"
#include "game/ui/KtFont.h"

void KtComixObjectText::LoadSource(ComixScene& scene, XmlNode element)
{
    const ComixServices& services = scene.GetServices();
    XmlGetAttrStringA(element, "string_id", mStringId);
    XmlGetAttrStringA(element, "font", mFontName);
    Kesto::KestoVector2 p1(0.0f, 0.0f);
    Kesto::KestoVector2 p2(100.0f, 100.0f);
    XmlGetAttrPoint(element, "rect_p1", p1);
    XmlGetAttrPoint(element, "rect_p2", p2);
    mTopOffset = scene.GetDefaultTopOffset();
    XmlGetAttrIntSigned(element, "top_offset", mTopOffset);
    mLineSpace = scene.GetDefaultLineSpace();
    XmlGetAttrIntSigned(element, "line_space", mLineSpace);

    mLoaded.pos = Kesto::KestoVector2(0.0f, 0.0f);
    // The box corner goes into offset and pos stays zero; ComputeMatrix adds the two, so a change
    // of pos shifts the text from its corner.
    mLoaded.offset = p1;
    mLoaded.color = Kesto::ColorRgba(0, 0, 0, 255);
    XmlGetAttrColor(element, "color", mLoaded.color);

    const int width = ComixFloatToInt(p2.x - p1.x);
    const int height = ComixFloatToInt(p2.y - p1.y);
    // Checked before the image is created: corners (100, 50) and (400, 150) give 300 x 100, while
    // swapped corners give negative sides.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        Log("WARNING: Text '%s' has a box of %d x %d pixels; it is not drawn", GetName().c_str(), width,
            height);
        mPicture.Clear();
        return;
    }
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->Create(width, height);
    image->ClearAll();
    // Without a font the image stays blank but keeps the box's size, so the default pivot is still
    // the box's middle.
    if (Kesto::Font* font = services.fonts ? services.fonts->GetFont(mFontName) : nullptr) {
        const LocTable& texts = services.loc ? *services.loc : GetLocTable();
        Kesto::Graphics g(image.get());
        g.SetFont(font);
        // White lets the tint applied in Draw set the final colour, so it can change without
        // rendering again.
        g.SetColor(Kesto::ColorRgba(255, 255, 255, 255));
        const std::u16string text = texts.GetString(mStringId);
        WarnUnfilledName(text, ("the caption \"" + mStringId + "\"").c_str());
        // The first line is placed at font height plus top offset: 20 and 5 give 25.
        g.WriteWordWrappedAtLine(text, 0, font->GetHeight() + mTopOffset, width, mLineSpace);
    }
    mPicture.SetImage(std::move(image));
}
