// Reads the input as an effect document, creates every effect it names, sends each of its
// messages and steps it 200 times by 0.01 s. A timeline that never finishes its Advance shows as
// a timeout.
#include "game/effects/EffectDocument.h"
#include "game/effects/KtEffect.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadEffectBuffer(data, size);
    LoadCallbackParamDecls();
    static const char* const kMessages[] = {"onshow", "onhide", "oncreate", "render_ps",
                                            "start",  "stop",   "a",        "b"};
    for (const std::string& name : GetEffectNames()) {
        std::unique_ptr<KtEffect> effect = CreateEffect(name);
        if (!effect)
            continue;
        for (const char* message : kMessages) {
            effect->SendMessage(message);
            for (int step = 0; step < 25; ++step)
                effect->Update(0.01f);
        }
    }
    FreeEffectFile();
    ResetEffectConstants();
    return 0;
}
