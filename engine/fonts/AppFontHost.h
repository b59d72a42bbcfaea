#pragma once

#include "engine/app/KestoAppBase.h"
#include "engine/fonts/FontHost.h"

namespace Kesto {

// The application base as the host of image fonts. Header only: code that uses it links the
// application library itself.
class AppFontHost final : public FontHost
{
public:
    explicit AppFontHost(KestoAppBase* app) : mApp(app) {}
    SharedImageHandle GetSharedImage(const std::string& file, const std::string& variant,
                                     bool* created) override
    {
        return mApp->GetSharedImage(file, variant, created);
    }
    void ErrorBoxWide(const std::u16string& text) override { mApp->ErrorBoxWide(text); }

private:
    KestoAppBase* mApp;
};

} // namespace Kesto
