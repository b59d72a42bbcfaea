/*
 * Asks a question and waits for the answer inside the call. RunBox fills a box by key, shows it
 * over the background and steps the engine until OnButton stores a result or the program stops.
 * All questions share the same two boxes, so gAsking stacks the waiting ones and an outer question
 * is put back when an inner one ends. CreateConfirmBoxes and then AddConfirmBoxes must have run
 * before a question can wait; from then on the widget manager owns the boxes and the globals here
 * merely point to them.
 */
#include "game/app/KtConfirmBoxes.h"

#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtEngine.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <vector>

namespace {

KtBoard_Confirm2* gConfirm = nullptr;
KtBoard_Confirm1* gMessage = nullptr;
KtBgDialog* gBackground = nullptr;

// The questions being asked, innermost last: a question asked while another waits keeps the
// outer one's key so that its texts come back when the inner one is answered.
struct Asking
{
    // Borrowed, and possibly the same box in several entries.
    KtQuestionBox* box;
    std::string key;
    std::optional<std::u16string> text2;
};
std::vector<Asking> gAsking;

std::string KeyedId(const char* prefix, const std::string& key)
{
    return std::string(prefix) + key;
}

template <typename Target>
void Bind(const std::string& name, const char* wanted, KtCandyWidget* child, Target*& field)
{
    // The first child with the wanted name and type wins. A child of another type casts to null,
    // which leaves the field free for a later match.
    if (field == nullptr && name == wanted)
        field = dynamic_cast<Target*>(child);
}

// The question's texts and icon in the box.
void ApplyQuestion(const Asking& asking)
{
    // ApplyKey writes the key's own second text, so the caller's replacement has to follow it.
    asking.box->ApplyKey(asking.key);
    if (asking.text2 && asking.box->text2)
        asking.box->text2->SetText(*asking.text2);
}

// Puts the background and the box on top, shows both and gives the box the focus.
void Present(Kesto::WidgetManager* manager, KtQuestionBox* box)
{
    // The background is raised before the box; the other way round it would cover the box and take
    // its clicks.
    if (manager && gBackground) {
        manager->RaiseToTop(gBackground);
        gBackground->SetVisible(true);
    }
    if (manager)
        manager->RaiseToTop(box);
    box->Show();
    if (manager)
        manager->SetFocus(box);
}

int RunBox(KtQuestionBox* box, const std::string& key,
           const std::optional<std::u16string>& text2 = std::nullopt)
{
    KtEngine* engine = GetKtEngine();
    // Without a box or an engine nothing could ever answer, so the call returns at once instead of
    // waiting.
    if (!box || !engine)
        return kNoAnswer;
    Kesto::WidgetManager* manager = box->GetServices().widgets;
    const Asking asking{box, key, text2};
    ApplyQuestion(asking);
    // The result of the previous question is still in the box and would end the loop below before
    // its first step.
    box->result = kNoAnswer;
    // Read before Present moves the focus to the box. It is given back only when the outermost
    // question ends; after an inner one, Present focuses the outer box instead.
    Kesto::Widget* focus = manager ? manager->mFocusWidget : nullptr;
    gAsking.push_back(asking);
    Present(manager, box);
    engine->boxRunning = true;
    // The line says what the box asks too, so that what a player reads can be checked from outside.
    const std::string shown = box->text2 ? Kesto::Platform::Utf16ToUtf8(box->text2->GetSourceText()) : std::string();
    Kesto::Platform::OutputDebugText("Question \"" + key + "\" waits for its answer: \"" + shown + "\"\r\n");

    // Four things end the wait: an answer, the box leaving its manager, a shutdown, or a step that
    // returns false. A step may itself ask another question, which then runs its own loop inside
    // this one.
    while (box->result == kNoAnswer && box->GetManager() != nullptr && !engine->IsShutdownSet() &&
           engine->ProcessStep(nullptr)) {
    }

    // Copied before the outer result is reset, because both questions may use one box. If
    // "delprof" is asked over "quit" and answered yes, the shared result is 1: the copy keeps that
    // 1 for the inner caller, and the reset to kNoAnswer keeps the outer loop waiting.
    const int answer = box->result;
    gAsking.pop_back();
    if (!gAsking.empty()) {
        // An outer question waits for its own answer: an inner answer never counts for it. While
        // the program runs on, its texts and icon come back.
        Asking& outer = gAsking.back();
        outer.box->result = kNoAnswer;
        if (!engine->IsShutdownSet() && outer.box->GetManager() != nullptr) {
            ApplyQuestion(outer);
            Present(manager, outer.box);
        }
        // Leaves boxRunning set and the background visible, as the outer question still needs
        // both.
        return answer;
    }
    engine->boxRunning = false;
    if (manager)
        manager->SetFocus(focus);
    if (gBackground)
        gBackground->SetVisible(false);
    return answer;
}

} // namespace

void KtQuestionBox::ApplyKey(const std::string& key)
{
    const KtUiServices& services = GetServices();
    if (icon && services.textures) {
        KtImageHandle handle = services.textures->GetHandle(KeyedId("db01_icon_", key));
        // A key without an icon texture keeps the picture the box showed before.
        if (handle.GetDesc()) {
            // The size of the picture is known once it is loaded.
            handle.Lock();
            // Should the image still be missing, the source rectangle is 0 by 0 rather than read
            // through null.
            Kesto::MemoryImage* image = handle.GetImage();
            Kesto::IntRect source(0, 0, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
            icon->SetStateImage(0, handle, source);
            handle.Unlock();
        }
    }
    LocTable* loc = services.loc ? services.loc : &GetLocTable();
    if (text1)
        text1->SetText(loc->GetString(KeyedId("db01_text1_", key)));
    if (text2)
        text2->SetText(loc->GetString(KeyedId("db01_text2_", key)));
    if (yesButton)
        yesButton->SetLabel(loc->GetString(KeyedId("db01_btnyes_", key)));
    if (noButton)
        noButton->SetLabel(loc->GetString(KeyedId("db01_btnno_", key)));
}

KtBoard_Confirm2::KtBoard_Confirm2(const KtUiServices* services, XmlNode root)
    : KtQuestionBox(nullptr, services)
{
    // Loading from this constructor's body, after the base is built, lets virtual calls reach this
    // class's AddNamedChild and finds the child pointers already set to null.
    LoadByName(root, "dialogbox_2button");
}

void KtBoard_Confirm2::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    Bind(name, "btn_yes", child, yesButton);
    Bind(name, "btn_no", child, noButton);
    Bind(name, "text1", child, text1);
    Bind(name, "text2", child, text2);
    Bind(name, "icon", child, icon);
    KtQuestionBox::AddNamedChild(name, child);
}

void KtBoard_Confirm2::OnButton(int id)
{
    // Any id other than the yes button's counts as no, also when no yes button was bound. Storing
    // the result is what ends the loop in RunBox.
    result = yesButton && id == yesButton->GetId() ? 1 : 0;
    Hide();
}

KtBoard_Confirm1::KtBoard_Confirm1(const KtUiServices* services, XmlNode root)
    : KtQuestionBox(nullptr, services)
{
    LoadByName(root, "dialogbox_1button");
}

void KtBoard_Confirm1::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    Bind(name, "btn_yes", child, yesButton);
    Bind(name, "text1", child, text1);
    Bind(name, "text2", child, text2);
    Bind(name, "icon", child, icon);
    KtQuestionBox::AddNamedChild(name, child);
}

void KtBoard_Confirm1::OnButton(int id)
{
    // The id is not looked at: whatever button reports here acknowledges the notice.
    result = 1;
    Hide();
}

KtBgDialog::KtBgDialog(const KtUiServices* services) : KtDialog(nullptr, services)
{
    Resize(0, 0, 1024, 768);
}

void CreateConfirmBoxes(const KtUiServices* services, XmlNode root)
{
    // Frees boxes of an earlier call that never joined a manager, before their pointers are
    // overwritten.
    ForgetConfirmBoxes();
    gConfirm = new KtBoard_Confirm2(services, root);
    gMessage = new KtBoard_Confirm1(services, root);
    gBackground = new KtBgDialog(services);
}

void AddConfirmBoxes(Kesto::WidgetManager& manager)
{
    // The casts give the list one element type. The order added does not decide what lies on top,
    // since Present raises the background and box for each question.
    for (Kesto::Widget* widget :
         {static_cast<Kesto::Widget*>(gConfirm), static_cast<Kesto::Widget*>(gMessage),
          static_cast<Kesto::Widget*>(gBackground)}) {
        if (widget)
            manager.AddChild(widget);
    }
}

void ForgetConfirmBoxes()
{
    for (Kesto::Widget* widget :
         {static_cast<Kesto::Widget*>(gConfirm), static_cast<Kesto::Widget*>(gMessage),
          static_cast<Kesto::Widget*>(gBackground)}) {
        // A widget with a manager or a parent belongs to that owner, and deleting it here would
        // free it twice. The test reads the widget, so it must still exist at this point.
        if (widget && widget->GetManager() == nullptr && widget->GetParent() == nullptr)
            delete widget;
    }
    // With the pointers null, later questions return kNoAnswer at once.
    gConfirm = nullptr;
    gMessage = nullptr;
    gBackground = nullptr;
    gAsking.clear();
}

KtBoard_Confirm2* GetConfirmBox()
{
    return gConfirm;
}

KtBoard_Confirm1* GetMessageBox()
{
    return gMessage;
}

KtBgDialog* GetBoxBackground()
{
    return gBackground;
}

int RunConfirm(const std::string& key, const std::optional<std::u16string>& text2)
{
    return RunBox(gConfirm, key, text2);
}

int RunMessage(const std::string& key)
{
    return RunBox(gMessage, key);
}
