#pragma once

// The tutorial's dialog ("kttutorial"): a click on it can hide it, and its buttons report to the
// tutorial (the services' tutorial hook) instead of OnButton.

#include "game/ui/KtDialog.h"

class KtTutorialDialog : public KtDialog
{
public:
    using KtDialog::KtDialog;

    // The dialog's element, then "clickhide".
    void LoadFromXml(XmlNode element) override;
    // Hides the dialog when click hides is set.
    void MouseUpAt(int x, int y) override;
    void ButtonDepress(int id) override;

    bool GetClickHides() const { return mClickHides; }
    void SetClickHides(bool hides) { mClickHides = hides; }

private:
    bool mClickHides = false;
};
