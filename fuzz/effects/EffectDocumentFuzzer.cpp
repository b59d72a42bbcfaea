// Reads the input as an effect document, creates every effect it names, sends each message the
// document itself declares (and a few it may not) and steps it 200 times by 0.01 s; each
// declared message is also switched off, sent, and switched on again. A timeline that never
// finishes its Advance shows as a timeout.
#include "game/effects/EffectDocument.h"
#include "game/effects/KtEffect.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the document's own messages, in document order, each once.
std::vector<std::string> DeclaredMessages(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return names;
    std::set<std::string> seen;
    for (const pugi::xpath_node& node : document.select_nodes("//message[@name]")) {
        const std::string name = node.node().attribute("name").value();
        if (names.size() < 24 && seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadEffectBuffer(data, size);
    LoadCallbackParamDecls();
    std::vector<std::string> messages = DeclaredMessages(data, size);
    const size_t declared = messages.size();
    for (const char* extra : {"onshow", "onhide", "oncreate", "render_ps", "start", "stop", "a", "b"})
        messages.push_back(extra);
    for (const std::string& name : GetEffectNames()) {
        std::unique_ptr<KtEffect> effect = CreateEffect(name);
        if (!effect)
            continue;
        for (const std::string& message : messages) {
            effect->SendMessage(message);
            for (int step = 0; step < 25; ++step)
                effect->Update(0.01f);
        }
        for (size_t i = 0; i < declared; ++i) {
            effect->SetMessageActive(messages[i], false);
            effect->SendMessage(messages[i]);
            effect->IsMessageActive(messages[i]);
            effect->SetMessageActive(messages[i], true);
            effect->Update(0.01f);
        }
    }
    FreeEffectFile();
    ResetEffectConstants();
    return 0;
}
