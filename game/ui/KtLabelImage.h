#pragma once

// The cached text image of buttons and texts: the text is rendered once into an image of the
// widget's size and drawn through the widget's transform until something changes.

#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"

#include <memory>
#include <string>

namespace Kesto {
class Font;
class Graphics;
class MemoryImage;
} // namespace Kesto
struct KtTextAttr;

// Makes the image when it is absent or of another size; true when it was made (its content is
// then invalid). Nothing (false, image null) for an empty size.
bool KtEnsureLabelImage(std::unique_ptr<Kesto::MemoryImage>& image, int width, int height);

// The rectangle the text is wrapped into, by vertical alignment: top (rectangle of the whole
// widget), centre and bottom (rectangle of the text's wrapped height). centre and bottom name
// the valign values that mean them; any other value means top.
Kesto::IntRect KtLabelRect(Kesto::Graphics& g, const std::u16string& text, int width, int height, int valign,
                           int centre, int bottom, int lineSpacing, int hoffset, int woffset);

// Clears the image and writes text in every attribute that has a font, in order, with the
// disabled colour when disabled. Needs a font in attribute 2 ("normal"); without it the image
// stays clear. measured: the text whose wrapped height places the rectangle.
void KtRenderLabel(Kesto::MemoryImage& image, const KtTextAttr* attrs, bool disabled,
                   const std::u16string& text, const std::u16string& measured, int valign, int centre,
                   int bottom, int lineSpacing, int justify, int hoffset, int woffset);

// Draws the image through the matrix, clipped to clip (screen coordinates), in the context's
// colour.
void KtDrawLabelImage(Kesto::Graphics& g, Kesto::MemoryImage& image, const Kesto::Matrix3& matrix,
                      const Kesto::IntRect& clip);
