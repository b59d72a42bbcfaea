/*
 * Runs the title spread, the profile and name panels and the page turn that the book's screens
 * share. AddNamedChild binds the widgets as they arrive, and OnButton sends a button id on to a
 * screen, a panel or the profile store. RefreshProfiles copies the store's names into
 * mProfileNames and the list, and PlayerChanged passes a change of player on through the seam. A
 * turn starts in TurnPage, moves on in Update through ApplyTurnStep and finishes in EndTurn, with
 * mTurn and mTurnPage carrying it from call to call. Widgets the element lacks stay null, so they
 * are tested before use.
 */
#include "game/screens/KtBoard_MainMenu.h"

#include "engine/core/FileUtils.h"
#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameFiles.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtMusic.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayUrl.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtEditWidget.h"
#include "game/ui/KtList.h"
#include "game/ui/KtText.h"
#include "game/ui/ScreenWidgets.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The limit OpenNamePanel puts on the name field.
constexpr int kNameLength = 12;

// The widget's container raises it to the top of its children.
void RaiseInParent(Kesto::Widget* widget)
{
    if (widget && widget->GetParent())
        widget->GetParent()->RaiseToTop(widget);
}

} // namespace

KtBoard_MainMenu::KtBoard_MainMenu(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "main_menu");
    // With no named child at all the list is not logged; it would just name all five parts.
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: main_menu lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

// A missing book brings its two pages into the list as well, since they can only be looked up
// through it: the result then begins with "main_menu_dlg", "main_menu_dlg/left_page" and
// "main_menu_dlg/right_page".
std::vector<std::string> KtBoard_MainMenu::MissingParts() const
{
    std::vector<std::string> missing;
    if (!mBook)
        missing.push_back("main_menu_dlg");
    for (const char* page : {"left_page", "right_page"})
        if (!mBook || !mBook->GetChild(page))
            missing.push_back(std::string("main_menu_dlg/") + page);
    for (const char* part : {"f_pages", "f_cover"})
        if (!GetChild(part))
            missing.push_back(part);
    return missing;
}

// Binds members by the child's name. The buttons and the list are looked up inside the child right
// here, so a panel must already hold its own children when it is added. A child of another type
// than expected leaves its pointer null.
void KtBoard_MainMenu::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "main_menu_dlg") {
        mBook = child->AsDialog();
        KtCandyWidget* right = child->GetChild("right_page");
        mCareer = ChildAs<KtButton>(right, "career");
        mSurvival = ChildAs<KtButton>(right, "survival");
        mScores = ChildAs<KtButton>(right, "scores");
        mSettings = ChildAs<KtButton>(right, "settings");
        mHelp = ChildAs<KtButton>(right, "help");
        mQuit = ChildAs<KtButton>(right, "quit");
        KtCandyWidget* left = child->GetChild("left_page");
        mGirlPhoto = left ? left->GetChild("girl_photo") : nullptr;
        mWebLink = ChildAs<KtButton>(left, "url_btn");
        // The link shows only beside its two pictures.
        if (mWebLink && !(GameFileExists("fsdata/logo_a.png") && GameFileExists("fsdata/logo_na.png")))
            mWebLink->SetVisible(false);
    } else if (name == "profile_open") {
        mProfileOpen = dynamic_cast<KtButton*>(child);
    } else if (name == "profile_close") {
        mProfileClose = dynamic_cast<KtButton*>(child);
    } else if (name == "pages") {
        mPages = child;
    } else if (name == "girl_front") {
        mGirlFront = child;
    } else if (name == "select_profile") {
        mProfilePanel = child->AsDialog();
        KtCandyWidget* left = child->GetChild("left_page");
        mCreate = ChildAs<KtButton>(left, "create");
        mSelect = ChildAs<KtButton>(left, "select");
        mDelete = ChildAs<KtButton>(left, "delete");
        mList = ChildAs<KtList>(left, "list");
    } else if (name == "create_profile") {
        mNamePanel = child->AsDialog();
        KtCandyWidget* inner = child->GetChild("create_profile2");
        mCancel = ChildAs<KtButton>(inner, "cancel");
        mCreateName = ChildAs<KtButton>(inner, "create");
        mNameField = ChildAs<KtEditWidget>(inner, "entername_text");
        // The field hands Enter and Escape to the name panel: they are the main menu's.
        if (mNamePanel)
            mNamePanel->SetKeyDownDelegate(this);
    }
    // The base class gets the child whatever its name, bound above or not.
    KtDialog::AddNamedChild(name, child);
}

// ---- Buttons -----------------------------------------------------------------------------------

void KtBoard_MainMenu::OnButton(int id)
{
    // A button that was never bound matches no id, so its branch is passed over.
    auto is = [id](const KtButton* button) { return button && button->GetId() == id; };
    if (is(mCareer)) {
        // The career map shows itself and turns the page; without one nothing opens.
        if (mSeam.careerMap)
            mSeam.careerMap->Show();
    } else if (is(mSurvival)) {
        if (mSeam.survivalChooser)
            mSeam.survivalChooser->Show();
    } else if (is(mSettings)) {
        if (KtBoard_Options* options = ScreenOf(mHost, &GameScreens::options))
            options->Show();
    } else if (is(mScores)) {
        if (KtBoard_HiScores* scores = ScreenOf(mHost, &GameScreens::hiScores))
            scores->Show();
    } else if (is(mHelp)) {
        if (KtBoard_Help* help = ScreenOf(mHost, &GameScreens::help)) {
            help->HideAllPages();
            help->Show();
        }
    } else if (is(mQuit)) {
        if (mHost)
            mHost->RequestQuit();
    } else if (is(mProfileOpen)) {
        OpenProfiles();
    } else if (is(mSelect)) {
        if (mList) {
            const int index = mList->GetSelected();
            ProfileStore* profiles = ProfilesOf(mHost);
            if (index >= 0 && profiles) {
                // Saved while the old player is still the loaded one; ReadProfile then brings in
                // the chosen one. An index below 0 means no line is selected and the player stays.
                profiles->Save();
                profiles->ReadProfile(index);
                RefreshProfiles();
                PlayerChanged();
            }
        }
        ShowMainPage();
        TurnPage(mBook, false, kMainMenu);
    } else if (is(mProfileClose)) {
        // Outside a level ShowMainPage hides the close tab, and it does so before the turn:
        // EndTurn looks at that tab and brings the open tab back when it is gone.
        ShowMainPage();
        TurnPage(mBook, false, kMainMenu);
    } else if (is(mDelete)) {
        ProfileStore* profiles = ProfilesOf(mHost);
        // The last player cannot be deleted here: more than one name must be known, and the
        // question must be answered with 1. The count is that of the latest RefreshProfiles.
        if (mList && profiles && mProfileNames.size() > 1 && mHost->Confirm("delprof") == 1) {
            const int index = mList->GetSelected();
            if (index >= 0 && profiles->DeleteProfile(index))
                PlayerChanged();
            RefreshProfiles();
        }
    } else if (is(mCreate)) {
        // The player came here by choice, so cancel stays enabled; BeforeShow passes true when
        // there is no player yet.
        OpenNamePanel(false);
    } else if (is(mCancel)) {
        if (mNamePanel) {
            mNamePanel->Hide();
            EnableTabs(true);
        }
    } else if (is(mCreateName)) {
        CommitName();
    } else if (is(mWebLink)) {
        OpenWebLink();
    }
}

void KtBoard_MainMenu::KeyDown(int key)
{
    // Escape counts as a press of cancel. While OpenNamePanel(true) has that button disabled, the
    // key does nothing and the name panel stays.
    if (key == kKeyEscape) {
        if (mCancel && !mCancel->mDisabled)
            OnButton(mCancel->GetId());
        return;
    }
    // Any other key that reaches the menu (the name field hands on Enter) commits the typed
    // name at once: a name already taken is dropped without a question.
    const std::u16string name = mNameField ? mNameField->GetText() : std::u16string();
    ProfileStore* profiles = ProfilesOf(mHost);
    if (!name.empty() && profiles) {
        // Asked before CreateProfile can change the answer. BeforeShow left the main page out when
        // there was no player, so it is brought up now, with the first one.
        if (!profiles->HasProfile())
            ShowMainPage();
        if (IsNameFree(name)) {
            profiles->CreateProfile(name);
            PlayerChanged();
        }
        if (mNamePanel)
            mNamePanel->Hide();
        RefreshProfiles();
    }
    EnableTabs(true);
}

// The button's way to commit a name; unlike Enter it asks when the name is taken. The answer 1
// returns early, with the panel open and the tabs still disabled; another answer drops the name
// and closes the panel.
void KtBoard_MainMenu::CommitName()
{
    const std::u16string name = mNameField ? mNameField->GetText() : std::u16string();
    ProfileStore* store = ProfilesOf(mHost);
    if (!store)
        return;
    ProfileStore& profiles = *store;
    if (!name.empty()) {
        if (!profiles.HasProfile())
            ShowMainPage();
        if (IsNameFree(name)) {
            profiles.CreateProfile(name);
            PlayerChanged();
        } else if (mHost->Confirm("userexist") == 1) {
            // The panel stays open for another name.
            return;
        }
        if (mNamePanel)
            mNamePanel->Hide();
        RefreshProfiles();
    } else if (mHost->Confirm("userexist") != 0) {
        return;
    }
    EnableTabs(true);
}

// Locks both profile tabs while the name panel is open, so that no page is turned underneath it.
void KtBoard_MainMenu::EnableTabs(bool enabled)
{
    if (mProfileOpen)
        mProfileOpen->SetDisabled(!enabled);
    if (mProfileClose)
        mProfileClose->SetDisabled(!enabled);
}

// Runs after a profile was read, created or deleted. The test is needed because calling an empty
// std::function throws.
void KtBoard_MainMenu::PlayerChanged()
{
    if (mSeam.forgetCareerDay)
        mSeam.forgetCareerDay();
}

void KtBoard_MainMenu::OpenWebLink()
{
    if (!GameFileExists("website.url"))
        return;
    const std::string url = ReadShortcutFileUrl("website.url");
    // The address comes from a file beside the game, so it is checked before the host is asked to
    // open it; a refused one is logged.
    if (!IsWebUrl(url)) {
        Log("WARNING: website.url names no web page (\"%s\"); nothing is opened", url.c_str());
        return;
    }
    if (mHost)
        mHost->OpenUrl(url);
}

// ---- Panels ------------------------------------------------------------------------------------

void KtBoard_MainMenu::BeforeShow()
{
    if (KtMusic* music = mHost ? mHost->Music() : nullptr)
        music->Change("main_menu");
    ProfileStore* profiles = ProfilesOf(mHost);
    // Without a player the menu starts on the name panel with cancel disabled, so a name has to
    // come first.
    if (profiles && profiles->HasProfile())
        ShowMainPage();
    else
        OpenNamePanel(true);
    // The two tabs take turns: the open tab comes up only while the close tab is out of sight.
    if (mProfileOpen && !(mProfileClose && mProfileClose->IsVisibleInTree()))
        mProfileOpen->SetVisible(true);
}

// Drops the names when the menu is deactivated. Until the next RefreshProfiles the list of names
// counts as empty, which also keeps the delete button from acting.
void KtBoard_MainMenu::Deactivate()
{
    KtDialog::Deactivate();
    mProfileNames.clear();
}

void KtBoard_MainMenu::ShowMainPage()
{
    RefreshProfiles();
    const PlayedLevel* level = LevelOf(mHost);
    // During a level the menu gets out of the way and leaves book and tabs as they are. The names
    // have been refreshed by then, which the callers count on in both cases.
    if (level && level->IsPlaying()) {
        Hide();
        return;
    }
    SetVisibleIfAny(mBook, true);
    if (mProfileOpen && !mProfileOpen->mVisible)
        mProfileOpen->SetVisible(true);
    if (mProfileClose && mProfileClose->mVisible)
        mProfileClose->SetVisible(false);
    if (mProfilePanel)
        mProfilePanel->SetModal(false);
}

// The profile panel is a page of this screen, so the turn to it aims at kMainMenu and EndTurn
// leaves the menu visible.
void KtBoard_MainMenu::OpenProfiles()
{
    if (mProfilePanel) {
        TurnPage(mProfilePanel, true, kMainMenu);
        mProfilePanel->ShowChildren();
    }
    // Comes after TurnPage on purpose: a turn with nothing to animate has already run EndTurn,
    // which may have shown the open tab again. Showing the close tab next keeps a later EndTurn
    // from doing so.
    if (mProfileOpen && mProfileOpen->mVisible)
        mProfileOpen->Hide();
    if (mProfileClose && !mProfileClose->mVisible)
        mProfileClose->Show();
    RefreshProfiles();
}

// Opens the panel with an empty, focused field, so typing can start at once. The tabs stay
// disabled until the name is committed or cancelled.
void KtBoard_MainMenu::OpenNamePanel(bool cancelDisabled)
{
    EnableTabs(false);
    if (mNamePanel) {
        if (mNameField) {
            mNameField->SetText(u"", false);
            mNameField->SetMaxLength(kNameLength);
            if (Kesto::WidgetManager* manager = GetServices().widgets)
                manager->SetFocus(mNameField);
        }
        mNamePanel->Show();
        RaiseToTop(mNamePanel);
    }
    if (mCancel)
        mCancel->SetDisabled(cancelDisabled);
}

// Brings the names, the list, the delete button and the text variable in line with the store. List
// lines keep the order of ListProfiles, and OnButton hands the selected line to the store as a
// profile index, so sorting or filtering the lines here would select or delete the wrong player.
void KtBoard_MainMenu::RefreshProfiles()
{
    ProfileStore* store = ProfilesOf(mHost);
    if (!store)
        return;
    ProfileStore& profiles = *store;
    // The names are read even without a list: the name check needs them.
    std::vector<PlayerProfile> records;
    profiles.ListProfiles(records);
    mProfileNames.clear();
    for (const PlayerProfile& record : records)
        mProfileNames.push_back(record.GetName());
    if (mList) {
        mList->Clear();
        for (const std::u16string& name : mProfileNames)
            mList->AddLine(name);
        // -1 stands for no current player; OnButton acts on an index of 0 or more.
        const int current = profiles.HasProfile() ? profiles.GetHeader().currentIndex : -1;
        mList->SetCheckedLine(current);
        mList->SetSelected(current);
        if (mDelete)
            mDelete->SetDisabled(mProfileNames.size() < 2);
    }
    if (TextVarTable* vars = GetServices().textVars)
        vars->SetText("profile_name", profiles.HasProfile() ? profiles.GetProfile().GetName() : u"");
}

// Refreshes first, because Deactivate may have emptied the names. The comparison is exact: "Ann"
// and "ann" count as two names.
bool KtBoard_MainMenu::IsNameFree(const std::u16string& name)
{
    RefreshProfiles();
    for (const std::u16string& taken : mProfileNames)
        if (taken == name)
            return false;
    return true;
}

// ---- Page turn ---------------------------------------------------------------------------------

Kesto::Widget* KtBoard_MainMenu::ScreenOfTarget(int target) const
{
    switch (target) {
    case kMainMenu:
        // The method is const, but its callers change the visibility of what it returns. kNone and
        // unknown values end in null.
        return const_cast<KtBoard_MainMenu*>(this);
    case kHelp:
        return ScreenOf(mHost, &GameScreens::help);
    case kCareer:
        return mSeam.careerMap;
    case kSurvival:
        return mSeam.survivalChooser;
    case kHiScores:
        return ScreenOf(mHost, &GameScreens::hiScores);
    default:
        return nullptr;
    }
}

// Sets up a turn and shows the target screen at once; the movement itself follows in Update. If a
// needed part is missing, EndTurn runs from here, so a caller can find the turn already over on
// return.
void KtBoard_MainMenu::TurnPage(KtDialog* page, bool backward, int target)
{
    // Null means the book: the target passed in is replaced by kMainMenu and the profile panel
    // goes. With a page given, the open tab is hidden instead, and EndTurn decides whether it
    // returns.
    if (!page) {
        page = mBook;
        target = kMainMenu;
        SetVisibleIfAny(mProfilePanel, false);
    } else {
        SetVisibleIfAny(mProfileOpen, false);
    }
    mTurnPage = page;
    mTurn.Start(backward, target);
    if (!mTurnPage) {
        // Without a book the turn ends at once on its target.
        mTurn.turning = false;
        EndTurn();
        return;
    }
    // The page comes to the front along its whole chain: over the other parts of its holder
    // too, so whatever should show over a page lies on the page itself.
    KtCandyWidget* holder = mTurnPage->GetCandyParent();
    for (Kesto::Widget* widget = mTurnPage; widget && widget->GetParent();) {
        Kesto::WidgetContainer* parent = widget->GetParent();
        parent->RaiseToTop(widget);
        // The cast gives null at a container that is not itself a widget, which ends the climb.
        widget = dynamic_cast<Kesto::Widget*>(parent);
    }
    KtText* sheet = holder ? dynamic_cast<KtText*>(holder->GetChild("f_pages")) : nullptr;
    KtCandyWidget* cover = holder ? holder->GetChild("f_cover") : nullptr;
    if (sheet) {
        RaiseInParent(sheet);
        if (TextureLibrary* textures = GetServices().textures)
            sheet->SetImageAll(textures->GetHandle(backward ? "pages_b" : "pages_f"));
    }
    // Hidden until the first ApplyTurnStep shows it again and sizes its halves; otherwise it could
    // appear at full size before the turn moves.
    mTurnPage->SetVisible(false);
    switch (target) {
    case kMainMenu:
        SetVisibleIfAny(ScreenOf(mHost, &GameScreens::menu), true);
        SetVisible(true);
        if (mProfileClose)
            RaiseToTop(mProfileClose);
        // The tabs are raised again because the climb above put the page in front of its siblings.
        if (mProfileOpen)
            RaiseToTop(mProfileOpen);
        break;
    case kHelp:
        if (KtBoard_Help* help = ScreenOf(mHost, &GameScreens::help)) {
            help->SetVisible(true);
            // The arrows stay away while the page moves; EndTurn brings them back.
            help->HideArrows();
        }
        break;
    default:
        SetVisibleIfAny(ScreenOfTarget(target), true);
        break;
    }
    // Raised after the page and the sheet, so the cover ends in front among the holder's children.
    RaiseInParent(cover);
    if (!sheet || !cover || !mTurnPage->GetChild("left_page") || !mTurnPage->GetChild("right_page")) {
        // Nothing to animate with: the turn ends at once on its target.
        mTurnPage->SetVisible(true);
        mTurn.turning = false;
        EndTurn();
    }
}

void KtBoard_MainMenu::Update()
{
    // The step comes before the base update, which then works with this frame's sizes and
    // positions.
    if (mTurn.turning && mTurnPage)
        ApplyTurnStep();
    KtDialog::Update();
}

// Moves the turn on by the time of one update and lays out both halves, the sheet and the cover
// from the resulting frame.
void KtBoard_MainMenu::ApplyTurnStep()
{
    KtCandyWidget* left = mTurnPage->GetChild("left_page");
    KtCandyWidget* right = mTurnPage->GetChild("right_page");
    KtCandyWidget* holder = mTurnPage->GetCandyParent();
    KtCandyWidget* sheet = holder ? holder->GetChild("f_pages") : nullptr;
    KtCandyWidget* cover = holder ? holder->GetChild("f_cover") : nullptr;
    SetVisibleIfAny(cover, true);
    const bool ended = mTurn.Advance(GetServices().UpdateSeconds());
    mTurnPage->SetVisible(true);
    // The last step does not ask for a frame: EndTurn sets the resting layout, so the pages stop
    // exactly there however long the final time step was.
    if (ended) {
        EndTurn();
        return;
    }
    const PageTurnFrame frame = mTurn.Frame();
    if (left)
        left->Resize(frame.left.mX, frame.left.mY, frame.left.mWidth, frame.left.mHeight);
    if (right) {
        right->Resize(frame.right.mX, frame.right.mY, frame.right.mWidth, frame.right.mHeight);
        right->SetShift(frame.rightShiftX, 0);
    }
    if (sheet) {
        sheet->SetVisible(true);
        sheet->SetAlpha(frame.sheetAlpha);
        sheet->Move(frame.sheetX, frame.sheetY);
    }
    RaiseInParent(cover);
}

// Puts the page at rest, hides the sheet and cover that serve the turn, then settles which book
// screen stays. It must also work without a page, since TurnPage calls it when there is no book.
void KtBoard_MainMenu::EndTurn()
{
    if (mTurnPage) {
        const PageTurnFrame end = PageTurn::EndFrame();
        if (KtCandyWidget* left = mTurnPage->GetChild("left_page")) {
            left->Resize(end.left.mX, end.left.mY, end.left.mWidth, end.left.mHeight);
            left->SetShift(0, 0);
        }
        if (KtCandyWidget* right = mTurnPage->GetChild("right_page")) {
            right->Resize(end.right.mX, end.right.mY, end.right.mWidth, end.right.mHeight);
            // Undoes the shift the steps gave the right page; without this it would rest beside
            // its place.
            right->SetShift(0, 0);
        }
        if (KtCandyWidget* holder = mTurnPage->GetCandyParent()) {
            SetVisibleIfAny(holder->GetChild("f_pages"), false);
            SetVisibleIfAny(holder->GetChild("f_cover"), false);
        }
    }
    const int target = mTurn.target;
    // The target has shown since the turn began and the other book screens go now. A target
    // left before the turn ended (a day started from the map the page was still turning to)
    // stays gone: it would stand behind the day and come up in place of the title page when
    // the day is left. Its end of the turn still tidies it (the career map drops the copy of
    // the spread a cafe tab's turn lies over), so that it shows whole when it next comes.
    for (int screen : {kMainMenu, kCareer, kHelp, kHiScores, kSurvival})
        if (screen != target)
            SetVisibleIfAny(ScreenOfTarget(screen), false);
    if (target == kMainMenu) {
        // After a turn to the profile panel the close tab is visible, so the open tab stays
        // hidden.
        if (mProfileOpen && !(mProfileClose && mProfileClose->IsVisibleInTree()))
            mProfileOpen->SetVisible(true);
    } else if (target == kHelp) {
        if (KtBoard_Help* help = ScreenOf(mHost, &GameScreens::help))
            help->ShowArrows();
    } else if (target == kCareer) {
        if (mSeam.careerTurnEnded)
            mSeam.careerTurnEnded();
    }
    // Cleared last, so GetTarget still reads kCareer during careerTurnEnded. That callback must
    // not start a turn, as this line would wipe the new target.
    mTurn.target = kNone;
}
