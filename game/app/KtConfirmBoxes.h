#pragma once
// The two shared boxes every question and notice goes through: a two-button confirm box
// ("dialogbox_2button") and a one-button message box ("dialogbox_1button"), each shown above
// a full-screen background that catches the clicks outside the box. A caller asks by key
// ("quit", "delprof"...): the key picks the icon texture "db01_icon_<key>" and the texts
// "db01_text1_<key>", "db01_text2_<key>", "db01_btnyes_<key>", "db01_btnno_<key>".
// RunConfirm and RunMessage return only once answered: they run the application's main-loop
// steps themselves, so everything keeps animating while the board and cutscenes, which test
// the application's boxRunning flag, stand still.
#include "game/ui/KtDialog.h"

#include <climits>
#include <optional>
#include <string>

class KtButton;
class KtEngine;
class KtText;

// What RunConfirm and RunMessage return when the program stopped before an answer came.
inline constexpr int kNoAnswer = INT_MAX;

// The box's state shared by both kinds.
class KtQuestionBox : public KtDialog
{
public:
    using KtDialog::KtDialog;

    int result = kNoAnswer;
    KtButton* yesButton = nullptr;
    KtButton* noButton = nullptr;
    KtText* text1 = nullptr;
    KtText* text2 = nullptr;
    KtText* icon = nullptr;

    // Puts the key's icon and texts into the bound children.
    void ApplyKey(const std::string& key);
};

class KtBoard_Confirm2 final : public KtQuestionBox
{
public:
    KtBoard_Confirm2(const KtUiServices* services, XmlNode root);
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;
};

class KtBoard_Confirm1 final : public KtQuestionBox
{
public:
    KtBoard_Confirm1(const KtUiServices* services, XmlNode root);
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;
};

// The plain full-screen dialog under an open box: it takes every click that misses the box
// and ignores mouse movement.
class KtBgDialog final : public KtDialog
{
public:
    explicit KtBgDialog(const KtUiServices* services);
    void MouseMove(int x, int y) override {}
};

// Loading thread: builds both boxes and their background from the root of "cfg\ui.xml".
void CreateConfirmBoxes(const KtUiServices* services, XmlNode root);
// Main thread: adds them to the widget manager (two-button box, one-button box, background).
void AddConfirmBoxes(Kesto::WidgetManager& manager);
// Deletes boxes that never joined a widget manager (a start that ended while loading); the
// widget manager deletes them otherwise.
void ForgetConfirmBoxes();

KtBoard_Confirm2* GetConfirmBox();
KtBoard_Confirm1* GetMessageBox();
KtBgDialog* GetBoxBackground();

// 1 yes, 0 no, kNoAnswer when the program stopped (or the box left the widget manager) first.
// text2: when given, the box's second text in place of the key's.
int RunConfirm(const std::string& key, const std::optional<std::u16string>& text2 = std::nullopt);
// 1 when its button was pressed, kNoAnswer otherwise.
int RunMessage(const std::string& key);
