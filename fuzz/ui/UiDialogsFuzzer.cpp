// Reads the input as a "cfg\ui.xml" document and puts each of its dialogs through a life: built,
// shown, updated, drawn, clicked on a grid, typed into, hidden, updated again and deleted.
#include "fuzz/common/UiFuzzWorld.h"
#include "game/ui/KtDialog.h"

#include <cstdint>
#include <memory>

using FuzzUi::Step;
using FuzzUi::World;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    XmlNode root = document.document_element();
    int dialogs = 0;
    for (XmlNode element = root.child("element"); element && dialogs < 8;
         element = element.next_sibling("element")) {
        ++dialogs;
        auto dialog = std::make_unique<KtDialog>(nullptr, &world.services);
        dialog->LoadFromXml(element);
        world.manager.AddChild(dialog.get());
        dialog->Show();
        Step(world, 8);
        FuzzUi::ClickGrid(world);
        world.variables.SetInt("money", dialogs * 1000);
        FuzzUi::PressKeys(world);
        Step(world, 2);
        dialog->Hide();
        Step(world, 8);
        world.manager.MouseExit(0, 0);
        world.manager.RemoveChild(dialog.get());
        dialog.reset();
    }
    return 0;
}
