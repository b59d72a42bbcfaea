#include "game/ui/KtComix.h"

#include "engine/app/KestoAppBase.h"
#include "engine/diag/DebugSettings.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/DebugSettingsView.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/KtMusic.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtComixOwner.h"

#include <cstdio>
#include <cstring>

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
    DrawDebugClock(*g);
}

void KtComix::DrawDebugClock(Kesto::Graphics& g)
{
    Kesto::SysFont* font = DebugSettingsView::ClockFont();
    if (!DebugSettings::IsEnabled() || font == nullptr)
        return;
    const float clock = mScene.GetClock();
    const int minutes = static_cast<int>(clock / 60.0f);
    char line[64];
    std::snprintf(line, sizeof line, "%0d:%05.2f %s", minutes, clock - minutes * 60.0f,
                  mPaused ? "(PAUSED)" : "");
    g.SetColor(Kesto::ColorRgba(255, 0, 0, 255));
    g.SetFont(font);
    g.DrawString(std::u16string(line, line + std::strlen(line)), 400, font->GetHeight());
}

void KtComix::DebugKey(int virtualKey)
{
    constexpr int kVkBackspace = 0x08;
    constexpr int kVkControl = 0x11;
    constexpr int kVkC = 0x43;
    constexpr int kVkF6 = 0x75;
    if (!DebugSettings::IsEnabled() || !mVisible)
        return;
    const KtUiServices& services = GetServices();
    switch (virtualKey) {
    case kVkBackspace:
        mPaused = !mPaused;
        break;
    case kVkF6:
        Load(std::string(mName));
        break;
    case kVkC:
        if (services.widgets != nullptr && services.app != nullptr &&
            services.widgets->mKeyDown[kVkControl]) {
            char position[32];
            std::snprintf(position, sizeof position, "%d;%d", services.widgets->mLastMouseX,
                          services.widgets->mLastMouseY);
            services.app->CopyToClipboard(position);
        }
        break;
    default:
        break;
    }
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
