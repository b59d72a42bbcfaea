#pragma once
// The push button of engine dialogs: drawn as nine-cell boxes cut from one component image
// (with the plain button look when it has none), its label shifted while pressed.
#include "engine/widgets/ButtonWidget.h"

namespace Kesto {

class DialogButton : public ButtonWidget
{
public:
    DialogButton(Image* componentImage, int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    Image* mComponentImage;
    int mTranslateX = 1;
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;
};

} // namespace Kesto
