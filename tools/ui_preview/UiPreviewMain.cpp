// ui_preview DATA_DIR DIALOG: shows one dialog of a data folder's "cfg\ui.xml" in the engine's
// window, with the textures, fonts and cursors of that file, the effects of "cfg\effect.xml" and
// the texts of "cfg\loc.xml", fully usable with mouse and keyboard.
//
// DATA_DIR is the folder that holds "cfg/ui.xml" (or its parent with "data/" and "loc/", as the
// generated data tree has them); "cfg/loc.xml" is looked for there, in "loc/" beside it and in
// "../loc/". On standard output it prints
//   click PATH          per completed button click (PATH: the names below the dialog, "/")
//   key CODE            per key press (virtual-key code) that reaches the dialog
// and, when it ends, a line "state PATH ..." per control that holds state the user set (an edit
// field's text="...", a check box's checked=0|1, a slider's value=N, a list's selected=N).
// It ends as the game does: when its window is closed, on SIGINT or SIGTERM, or after
// ZAVETTE_EXIT_AFTER_MS milliseconds.
#include "engine/app/KestoAppBase.h"
#include "engine/fonts/AppFontHost.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectServices.h"
#include "game/effects/ParticleSystem.h"
#include "game/shell/LocTable.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtFont.h"
#include "platform/Signals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::atomic<bool> gEarlyTermination{false};

// The names from below the root down to the widget, joined by "/".
std::string PathOf(const KtCandyWidget* widget, const KtCandyWidget* root)
{
    std::string path;
    for (; widget && widget != root; widget = widget->GetCandyParent())
        path = path.empty() ? widget->GetName() : widget->GetName() + "/" + path;
    return path;
}

KtButton* FindButton(KtCandyWidget& widget, int id)
{
    for (const KtChildTarget& target : widget.GetChildTargets()) {
        if (auto* button = dynamic_cast<KtButton*>(target.child); button && button->GetId() == id)
            return button;
        if (KtButton* found = FindButton(*target.child, id))
            return found;
    }
    return nullptr;
}

void PrintStates(const KtCandyWidget& widget, const KtCandyWidget& root)
{
    for (const KtChildTarget& target : widget.GetChildTargets()) {
        const std::string state = target.child->DescribeState();
        if (!state.empty())
            std::printf("state %s %s\n", PathOf(target.child, &root).c_str(), state.c_str());
        PrintStates(*target.child, root);
    }
}

// The dialog shown: it prints the clicks that reach it and the keys it gets.
class PreviewDialog : public KtDialog
{
public:
    using KtDialog::KtDialog;

    void OnButton(int id) override
    {
        if (KtButton* button = FindButton(*this, id)) {
            std::printf("click %s\n", PathOf(button, this).c_str());
            std::fflush(stdout);
        }
    }
    void KeyDown(int key) override
    {
        std::printf("key %d\n", key);
        std::fflush(stdout);
        KtDialog::KeyDown(key);
    }
};

class PreviewApp final : public Kesto::KestoAppBase
{
public:
    PreviewApp(uint32_t exitAfterMs, fs::path uiFolder, fs::path locFile, std::string dialogName)
        : mExitAfterMs(exitAfterMs), mUiFolder(std::move(uiFolder)), mLocFile(std::move(locFile)),
          mDialogName(std::move(dialogName)), mFontHost(this), mFonts(&mFontHost)
    {
        mProductName = "Zavette Cafe UI preview";
        mRegistryKey = "Ostrel Games\\Zavette Cafe UI preview";
        mProductVersion = "1.0";
        mTitle = u"Zavette Cafe: dialog preview";
        mWindowed = true;
        mSingleInstanceEnforced = false;
    }

    ~PreviewApp() override
    {
        if (mDialog) {
            if (Kesto::WidgetManager* widgets = Kesto::WidgetManager::OfApp(this))
                widgets->RemoveChild(mDialog.get());
            mDialog.reset();
        }
        SetEffectServices(EffectServices{});
        mCursors.reset();
        mTextures.Clear();
        FreeEffectFile();
    }

    // Loads the folder's files and shows the dialog. False (with a message) when the dialog
    // cannot be shown.
    bool Ready() const { return mReady; }

    void OnInitDone() override
    {
        mStartTime = GetClock().NowMs();
        fs::current_path(mUiFolder);
        if (!mLocFile.empty())
            mLoc.LoadFromFile(mLocFile.string());
        SetLocTable(&mLoc);
        SetTextVarTable(&mVariables);
        LoadEffectFile();
        LoadCallbackParamDecls();
        mDocument = XmlOpen("cfg\\ui.xml");
        if (!mDocument || !mDocument->child("root")) {
            std::fprintf(stderr, "ui_preview: cannot read %s\n", (mUiFolder / "cfg" / "ui.xml").c_str());
            Shutdown();
            return;
        }
        XmlNode root = mDocument->child("root");
        mTextures.Load(root);
        mFonts.Load(root);
        mCursors = std::make_unique<CursorManager>(this, &mTextures);
        mCursors->Load(root);
        EffectServices effects;
        effects.particles = &mParticles;
        effects.textures = &mTextures;
        SetEffectServices(effects);

        auto* widgets = Kesto::WidgetManager::OfApp(this);
        mServices.app = this;
        mServices.widgets = widgets;
        mServices.textures = &mTextures;
        mServices.fonts = &mFonts;
        mServices.cursors = mCursors.get();
        mServices.particles = &mParticles;
        mServices.loc = &mLoc;
        mServices.textVars = &mVariables;
        mServices.tutorialButtonClicked = [] {
            std::printf("tutorial\n");
            std::fflush(stdout);
        };
        mDialog = std::make_unique<PreviewDialog>(nullptr, &mServices);
        mDialog->LoadByName(root, mDialogName);
        if (mDialog->GetChildTargets().empty() && mDialog->GetTextures().empty() && mDialog->mWidth == 0) {
            std::fprintf(stderr, "ui_preview: no dialog \"%s\" in %s\n", mDialogName.c_str(),
                         (mUiFolder / "cfg" / "ui.xml").c_str());
            Shutdown();
            return;
        }
        if (widgets) {
            widgets->AddChild(mDialog.get());
            mDialog->Show();
            widgets->SetFocus(mDialog.get());
        }
        mCursors->SetCursor("normal");
        mReady = true;
    }

    void UpdateApp() override
    {
        KestoAppBase::UpdateApp();
        if (mExitAfterMs > 0 && GetClock().NowMs() - mStartTime >= mExitAfterMs)
            Shutdown();
    }

    void DrawOverlay(Kesto::Graphics* g) override
    {
        if (mCursors)
            mCursors->Draw(*g);
    }

    bool KeepCurrentDirectory(const std::string&) override { return true; }

    void PrintStates() const
    {
        if (mReady)
            ::PrintStates(*mDialog, *mDialog);
        std::fflush(stdout);
    }

private:
    uint32_t mExitAfterMs;
    uint32_t mStartTime = 0;
    fs::path mUiFolder;
    fs::path mLocFile;
    std::string mDialogName;
    Kesto::AppFontHost mFontHost;
    TextureLibrary mTextures;
    KtFont mFonts;
    LocTable mLoc;
    TextVarTable mVariables;
    ParticleSystemRegistry mParticles;
    std::unique_ptr<CursorManager> mCursors;
    std::unique_ptr<XmlDocument> mDocument;
    KtUiServices mServices;
    std::unique_ptr<PreviewDialog> mDialog;
    bool mReady = false;
};

uint32_t ExitAfterMs()
{
    const char* text = std::getenv("ZAVETTE_EXIT_AFTER_MS");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(text, &end, 10);
    if (*end != '\0' || ms > 0xFFFFFFFFul) {
        std::fprintf(
            stderr, "WARNING: ZAVETTE_EXIT_AFTER_MS=\"%s\" is not a number of milliseconds; ignored\n", text);
        return 0;
    }
    return uint32_t(ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_preview DATA_DIR DIALOG\n");
        return 2;
    }
    std::error_code error;
    const fs::path given = fs::absolute(argv[1], error);
    fs::path uiFolder;
    for (const fs::path& candidate : {given, given / "data"})
        if (fs::is_regular_file(candidate / "cfg" / "ui.xml", error)) {
            uiFolder = candidate;
            break;
        }
    if (uiFolder.empty()) {
        std::fprintf(stderr, "ui_preview: no cfg/ui.xml in %s\n", argv[1]);
        return 2;
    }
    fs::path locFile;
    for (const fs::path& candidate : {uiFolder / "cfg" / "loc.xml", uiFolder / "loc" / "cfg" / "loc.xml",
                                      uiFolder.parent_path() / "loc" / "cfg" / "loc.xml"})
        if (fs::is_regular_file(candidate, error)) {
            locFile = candidate;
            break;
        }

    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    auto app = std::make_unique<PreviewApp>(ExitAfterMs(), uiFolder, locFile, argv[2]);
    Kesto::Platform::SetTerminationFlag(&app->ShutdownRequestFlag());
    if (gEarlyTermination.load())
        app->Shutdown();
    app->Init();
    app->Run();
    app->PrintStates();
    const bool ready = app->Ready();
    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    app.reset();
    return ready ? 0 : 1;
}
