/*
 * Builds an AppServices whose pointers refer to the platform layer's system objects; the struct
 * only borrows them and never frees them.
 */
#include "engine/app/AppServices.h"

#include "platform/sdl/SdlServices.h"

namespace Kesto {

AppServices AppServices::System()
{
    AppServices services;
    services.clock = &Platform::SystemClock();
    services.messageBox = &Platform::SystemMessageBox();
    services.clipboard = &Platform::SystemClipboard();
    services.urlOpener = &Platform::SystemUrlOpener();
    services.video = &Platform::SystemVideo();
    return services;
}

} // namespace Kesto
