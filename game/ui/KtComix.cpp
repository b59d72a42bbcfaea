#include "game/ui/KtComix.h"

#include "engine/app/KestoAppBase.h"
#include "game/shell/KtMusic.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtComixOwner.h"

KtComix::KtComix(KtCandyWidget* candyParent, const KtUiServices* services) : KtDialog(candyParent, services)
{
    const Kesto::KestoAppBase* app = GetServices().app;
    Resize(0, 0, app ? app->mWidth : 1024, app ? app->mHeight : 768);
}

KtComix::~KtComix() = default;

ComixServices KtComix::MakeServices() const
{
    const KtUiServices& ui = GetServices();
    ComixServices services;
    services.fonts = ui.fonts;
    services.loc = ui.loc;
    services.sounds = ui.sounds;
    services.music = GetMusic();
    services.options = &GetProfileStore().GetHeader();
    if (ui.app != nullptr) {
        services.screenWidth = ui.app->mWidth;
        services.screenHeight = ui.app->mHeight;
    }
    return services;
}

void KtComix::Load(const std::string& name)
{
    const std::unique_ptr<XmlDocument> document = XmlOpen(kFileName);
    LoadFromDocument(document.get(), name);
}

void KtComix::LoadFromDocument(const XmlDocument* document, const std::string& name)
{
    mName = name;
    mScene.Clear();
    mScene.SetServices(MakeServices());
    if (document == nullptr)
        return;
    for (XmlNode comix : document->document_element().children("comix")) {
        std::string comixName;
        XmlGetAttrStringA(comix, "name", comixName);
        if (comixName == name) {
            mScene.Load(comix);
            return;
        }
    }
}

void KtComix::Close()
{
    mScene.Clear();
    if (mOwner != nullptr && mName == mOwner->GetStartComixName()) {
        Hide();
        return;
    }
    SetVisible(false);
    if (mOwner != nullptr)
        mOwner->ContinueCareer();
}

void KtComix::Update()
{
    KtDialog::Update();
    if (!mVisible || (mOwner != nullptr && mOwner->IsBoxRunning()))
        return;
    const KtUiServices& services = GetServices();
    const bool active = services.app == nullptr || (services.app->mActive && !services.app->mMinimized);
    if (!mPaused && active)
        mScene.AdvanceClock(services.UpdateSeconds());
    mScene.UpdateEpisodes();
}

void KtComix::Draw(Kesto::Graphics* g)
{
    if (!mVisible || g == nullptr)
        return;
    mScene.Draw(*g, mWidth, mHeight);
}

void KtComix::MouseDown(int x, int y, int button, int clickCount)
{
    KtDialog::MouseDown(x, y, button, clickCount);
    if (!mPaused)
        mScene.Skip();
}

void KtComix::BeforeShow()
{
    if (KtMusic* music = GetMusic())
        music->Change("");
    if (mOwner != nullptr)
        mOwner->Pause();
}

void KtComix::BeforeHide()
{
    if (mOwner != nullptr) {
        mOwner->Resume();
        mOwner->ShowBriefing();
    }
}

void KtComix::ButtonDepress(int)
{
    Close();
}
