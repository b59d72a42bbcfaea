/*
 * Keeps a wrapped text as a picture in three steps: make the image at the wanted size, write the
 * text into it, draw it through a matrix. The caller holds the image and decides when to render,
 * but has to do so whenever KtEnsureLabelImage returns true.
 */
#include "game/ui/KtLabelImage.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/ui/KtButton.h"

bool KtEnsureLabelImage(std::unique_ptr<Kesto::MemoryImage>& image, int width, int height)
{
    if (width <= 0 || height <= 0) {
        image.reset();
        return false;
    }
    if (image && image->GetWidth() == width && image->GetHeight() == height)
        return false;
    image = std::make_unique<Kesto::MemoryImage>();
    image->Create(width, height);
    return true;
}

Kesto::IntRect KtLabelRect(Kesto::Graphics& g, const std::u16string& text, int width, int height, int valign,
                           int centre, int bottom, int lineSpacing, int hoffset, int woffset)
{
    if (valign != centre && valign != bottom)
        return Kesto::IntRect(woffset, hoffset, width, height);
    // Measured with the font set in the context, so the caller has to set it before asking for the
    // rectangle.
    const int textHeight = g.GetWordWrappedHeight(width, text, lineSpacing);
    // With height 40, wrapped height 16 and hoffset 2, centre starts at 2 + 12 = 14 and bottom at
    // 2 + 24 = 26. A text taller than the widget starts above it.
    if (valign == centre)
        return Kesto::IntRect(woffset, hoffset + (height - textHeight) / 2, width, textHeight);
    return Kesto::IntRect(woffset, hoffset + height - textHeight, width, textHeight);
}

void KtRenderLabel(Kesto::MemoryImage& image, const KtTextAttr* attrs, bool disabled,
                   const std::u16string& text, const std::u16string& measured, int valign, int centre,
                   int bottom, int lineSpacing, int justify, int hoffset, int woffset)
{
    image.ClearAll();
    if (!attrs[2].font)
        return;
    Kesto::Graphics g(&image);
    // One font places the rectangle for all attributes, so their copies of the text share one
    // origin instead of each being aligned by its own height.
    g.SetFont(attrs[2].font);
    const Kesto::IntRect rect = KtLabelRect(g, measured, image.GetWidth(), image.GetHeight(), valign, centre,
                                            bottom, lineSpacing, hoffset, woffset);
    for (int index = 0; index < KtButton::kTextAttrCount; ++index) {
        const KtTextAttr& attr = attrs[index];
        if (!attr.font)
            continue;
        g.SetFont(attr.font);
        g.SetColor(disabled ? attr.disabledColor : attr.color);
        g.WriteWordWrapped(rect, text, lineSpacing, justify);
    }
}

void KtDrawLabelImage(Kesto::Graphics& g, Kesto::MemoryImage& image, const Kesto::Matrix3& matrix,
                      const Kesto::IntRect& clip)
{
    // Screen coordinates, whatever the context's translation.
    const Kesto::IntRect bounds(0, 0, g.mDestImage ? g.mDestImage->GetWidth() : 0,
                                g.mDestImage ? g.mDestImage->GetHeight() : 0);
    const Kesto::IntRect saved = g.mClipRect;
    // Without a destination image the bounds are empty, and so is the clip.
    g.mClipRect = clip.Intersection(bounds);
    g.DrawImageTransformed(&image, matrix, Kesto::IntRect(0, 0, image.GetWidth(), image.GetHeight()), 0.0f,
                           0.0f);
    g.mClipRect = saved;
}
