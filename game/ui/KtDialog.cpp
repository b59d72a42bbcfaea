#include "game/ui/KtDialog.h"

#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtControlFactory.h"
#include "game/ui/KtTexture.h"

#include <cstring>

namespace {

// How deep the dialog being loaded on this thread is nested, and whether the load that started
// at the top has reported its nesting error.
thread_local int tLoadDepth = 0;
thread_local bool tDepthReported = false;

class LoadDepth
{
public:
    LoadDepth()
    {
        if (tLoadDepth == 0)
            tDepthReported = false;
        ++tLoadDepth;
    }
    ~LoadDepth() { --tLoadDepth; }
    LoadDepth(const LoadDepth&) = delete;
    LoadDepth& operator=(const LoadDepth&) = delete;
};

bool IsDialogType(const char* type)
{
    return std::strcmp(type, "ktdialog") == 0 || std::strcmp(type, "kttutorial") == 0;
}

// Latin-1 to UTF-8, the encoding the parsed document holds.
std::string Latin1ToUtf8(const std::string& text)
{
    std::string utf8;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += char(0xC0 | (byte >> 6));
            utf8 += char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string ElementName(XmlNode element)
{
    char name[260] = {};
    XmlGetAttr(element, "name", name, sizeof(name));
    return name;
}

} // namespace

KtDialog::KtDialog(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{
    mRotation = 0.0f;
    mScale = 1.0f;
    mScalePoint = EffectPoint{0, 0};
}

KtDialog::~KtDialog()
{
    PopModalLayers();
}

void KtDialog::LoadFromXml(XmlNode element)
{
    LoadDepth depth;
    // The flag is known before the common attributes: a dialog the document shows may be
    // activated by them, and its activation pushes its layer only when it knows it is modal.
    bool modal = false;
    XmlGetAttrBool(element, "modal", modal);
    mModal = modal;
    LoadAttributes(element);
    for (XmlNode texture = element.child("texture"); texture; texture = texture.next_sibling("texture")) {
        char id[128] = {};
        if (!XmlGetAttr(texture, "id", id, sizeof(id)) || std::strcmp(id, "normal") != 0)
            continue;
        if (TextureLibrary* library = GetServices().textures) {
            auto* background = new KtTexture;
            background->LoadFromXml(texture, mWidth, mHeight, *library);
            SetTexture(0, background);
        }
        break;
    }
    LoadChildren(element);
}

void KtDialog::LoadChildren(XmlNode element)
{
    const std::string dialogName = ElementName(element);
    for (XmlNode child = element.child("element"); child; child = child.next_sibling("element")) {
        char type[128] = {};
        if (!XmlGetAttr(child, "type", type, sizeof(type))) {
            Log("WARNING: dialog \"%s\": a child element without \"type\" is skipped", dialogName.c_str());
            continue;
        }
        const KtControlCreator create = FindControlCreator(type);
        if (!create) {
            Log("WARNING: dialog \"%s\": child element of unknown type \"%s\" is skipped", dialogName.c_str(),
                type);
            continue;
        }
        char name[260] = {};
        const size_t nameSize = std::strcmp(type, "kttutorial") == 0 ? 260 : 128;
        if (!XmlGetAttr(child, "name", name, nameSize)) {
            Log("WARNING: dialog \"%s\": a \"%s\" child element without \"name\" is skipped",
                dialogName.c_str(), type);
            continue;
        }
        if (IsDialogType(type) && tLoadDepth >= kMaxDepth) {
            if (!tDepthReported)
                Log("ERROR: dialog \"%s\": dialogs nested deeper than %d levels are skipped",
                    dialogName.c_str(), kMaxDepth);
            tDepthReported = true;
            continue;
        }
        KtCandyWidget* control = create(*this, child);
        if (!control)
            continue;
        if (control->GetEffect())
            control->SendEffectMessage("oncreate");
        AddNamedChild(name, control);
    }
}

void KtDialog::LoadByName(XmlNode node, const std::string& name)
{
    // The name goes in as a variable, so quotes or brackets in it cannot change the expression.
    pugi::xpath_variable_set variables;
    variables.set("name", Latin1ToUtf8(name).c_str());
    XmlNode found;
    try {
        const pugi::xpath_query query("element[@name = $name and @type = 'ktdialog']", &variables);
        found = node.select_node(query).node();
    } catch (const pugi::xpath_exception&) {
        found = XmlNode();
    }
    if (!found) {
        Log("WARNING: dialog \"%s\" is not in the document", name.c_str());
        return;
    }
    LoadFromXml(found);
}

void KtDialog::OnButton(int id)
{
    KtCandyWidget* parent = GetCandyParent();
    if (!parent)
        return;
    if (KtDialog* dialog = parent->AsDialog())
        dialog->OnButton(id);
}

void KtDialog::SetModal(bool modal)
{
    mModal = modal;
    Kesto::WidgetManager* widgets = GetServices().widgets;
    if (!widgets)
        return;
    if (modal && !mModalLayerPushed) {
        widgets->PushModalLayer(this);
        mModalLayerPushed = true;
    } else if (!modal && mModalLayerPushed) {
        PopModalLayers();
    }
}

void KtDialog::SetBackground(const KtImageHandle& image, const Kesto::IntRect& source)
{
    if (KtTexture* background = GetTexture(0)) {
        background->Reset(image);
        background->SetSourceRect(source);
    }
}

void KtDialog::Draw(Kesto::Graphics* g)
{
    const float alpha = PrepareColor(g);
    KtCandyWidget::Draw(g);
    DrawDeveloperOutline(g, alpha);
}

void KtDialog::DrawStretched(Kesto::Graphics* g, const Kesto::IntRect& destination)
{
    const float alpha = PrepareColor(g);
    KtCandyWidget::DrawStretched(g, destination);
    DrawDeveloperOutline(g, alpha);
}

void KtDialog::MouseDown(int x, int y, int button, int clickCount)
{
    if (mMouseDownDelegate)
        mMouseDownDelegate->MouseDown(x, y, button, clickCount);
    KtCandyWidget::MouseDown(x, y, button, clickCount);
}

void KtDialog::KeyDown(int key)
{
    if (mKeyDownDelegate) {
        mKeyDownDelegate->KeyDown(key);
        return;
    }
    KtCandyWidget::KeyDown(key);
}

void KtDialog::Activate()
{
    KtCandyWidget::Activate();
    if (!mModal || mModalLayerPushed)
        return;
    if (Kesto::WidgetManager* widgets = GetServices().widgets) {
        widgets->PushModalLayer(this);
        mModalLayerPushed = true;
    }
}

void KtDialog::Deactivate()
{
    KtCandyWidget::Deactivate();
    // The descendants' layers lie above this one: they go first, or this pop would find another
    // layer on top and leave both behind.
    PopModalLayers();
}

void KtDialog::PopModalLayers()
{
    // Later siblings usually pushed later, so they go first.
    const std::vector<KtChildTarget>& children = GetChildTargets();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (KtDialog* dialog = it->child->AsDialog())
            dialog->PopModalLayers();
    PopOwnModalLayer();
}

void KtDialog::PopOwnModalLayer()
{
    if (!mModalLayerPushed)
        return;
    mModalLayerPushed = false;
    // Another modal dialog may have come up while this one was still on screen (a question box
    // fading out as the briefing of a restarted day shows): the layer goes all the same, or the
    // widget manager would keep this hidden dialog as its modal base and no click would reach
    // anything below it again.
    if (Kesto::WidgetManager* widgets = GetServices().widgets)
        widgets->WithdrawModalLayer(this);
}
