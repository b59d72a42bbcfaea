#pragma once

// The container of the game's user interface: every screen, box, the HUD and the cutscene player
// is a dialog described in "cfg\ui.xml" as an element of type "ktdialog" whose child elements are
// controls or nested dialogs, built through the control factory. A dialog listens to the buttons
// it creates and hands their completed clicks to OnButton, which climbs the chain of candy-parent
// dialogs until a screen that overrides it acts. A modal dialog owns a modal layer of the widget
// manager exactly while it is visible together with all its candy ancestors.

#include "engine/app/ButtonListener.h"
#include "game/ui/KtCandyWidget.h"

#include <string>

class KtImageHandle;

class KtDialog : public KtCandyWidget, public Kesto::ButtonListener
{
public:
    // Nested dialogs stop at this depth.
    static constexpr int kMaxDepth = 32;

    explicit KtDialog(KtCandyWidget* candyParent, const KtUiServices* services = nullptr);
    // Pops the modal layers this dialog and its descendants still own.
    ~KtDialog() override;

    // Reads a "ktdialog" element: common attributes, the "normal" background texture, "modal",
    // then every child "element" through the control factory.
    virtual void LoadFromXml(XmlNode element);
    // Loads the "ktdialog" element named exactly name below the node (the first of them); without
    // one the dialog stays empty and hidden, with one WARNING.
    virtual void LoadByName(XmlNode node, const std::string& name);
    // Passes the click to the nearest candy ancestor that is a dialog; screens override it.
    virtual void OnButton(int id);
    // Setting it pushes a layer at once when none is pushed (even while hidden); clearing it pops
    // the pushed one.
    virtual void SetModal(bool modal);
    // The background texture shows the image's source rectangle.
    virtual void SetBackground(const KtImageHandle& image, const Kesto::IntRect& source);

    void Draw(Kesto::Graphics* g) override;
    void DrawStretched(Kesto::Graphics* g, const Kesto::IntRect& destination) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    // Goes to the key-down delegate when there is one.
    void KeyDown(int key) override;
    void Activate() override;
    void Deactivate() override;
    KtDialog* AsDialog() override { return this; }

    // A completed click of one of the dialog's buttons.
    void ButtonDepress(int id) override { OnButton(id); }

    // Receives every mouse-down the dialog receives.
    void SetMouseDownDelegate(Kesto::Widget* delegate) { mMouseDownDelegate = delegate; }
    // Receives the key-downs the dialog receives (a field hands Enter and Escape to the dialog
    // that holds its container; the screen that owns that dialog acts on them).
    void SetKeyDownDelegate(Kesto::Widget* delegate) { mKeyDownDelegate = delegate; }
    bool IsModal() const { return mModal; }
    bool HasModalLayer() const { return mModalLayerPushed; }

protected:
    // Reads the child elements through the factory (with the nesting guard).
    void LoadChildren(XmlNode element);
    // Pops the layers of the modal dialogs below this one (deepest first), then its own.
    void PopModalLayers();

private:
    void PopOwnModalLayer();

    bool mModal = false;
    Kesto::Widget* mMouseDownDelegate = nullptr;
    Kesto::Widget* mKeyDownDelegate = nullptr;
    bool mModalLayerPushed = false;
};
