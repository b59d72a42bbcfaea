/*
 * Keeps one parsed effect document and serves effects, parameter declarations and tuning constants
 * from it. A load goes through Keep, which drops the old document, writes the constants into their
 * globals and stores the new root; LoadCallbackParamDecls and CreateEffect then read from that
 * root and do nothing useful without it. The declarations are filled by a separate call, which has
 * to follow each load because loading empties the table.
 */
#include "game/effects/EffectDocument.h"

#include "game/effects/KtEffect.h"
#include "game/shell/GameLog.h"

#include <cstring>

float DebriefingFirstAchievementDelay = 2.0f;
float DebriefingNextAchievementDelay = 1.0f;
float Match3EffectFlyTime = 1.0f;
float Match3PosX = 512.0f;
float CareerAchievX = 60.0f;
float CareerAchievY = 353.0f;
float CareerAchievW = 66.0f;

namespace {

struct Constant
{
    const char* name;
    float* value;
    float defaultValue;
};

// The last column repeats the initial values above; the two must stay equal, or
// ResetEffectConstants would restore something other than the starting state.
const Constant kConstants[] = {
    {"DebriefingFirstAchievementDelay", &DebriefingFirstAchievementDelay, 2.0f},
    {"DebriefingNextAchievementDelay", &DebriefingNextAchievementDelay, 1.0f},
    {"Match3EffectFlyTime", &Match3EffectFlyTime, 1.0f},
    {"Match3PosX", &Match3PosX, 512.0f},
    {"CareerAchievX", &CareerAchievX, 60.0f},
    {"CareerAchievY", &CareerAchievY, 353.0f},
    {"CareerAchievW", &CareerAchievW, 66.0f},
};

std::unique_ptr<XmlDocument> sDocument;
XmlNode sRoot;
CallbackParamDeclTable sDeclarations;

// Elements are applied in document order, so of two with the same name the later one is applied
// last. A name outside the table is ignored.
void ReadConstants(XmlNode root)
{
    for (XmlNode element : root.child("constants").children("const")) {
        char name[1024] = {};
        XmlGetAttr(element, "name", name, sizeof(name));
        for (const Constant& constant : kConstants)
            if (std::strcmp(name, constant.name) == 0)
                XmlGetAttrFloat(element, "val", *constant.value);
    }
}

void Keep(std::unique_ptr<XmlDocument> document, const std::string& source)
{
    // Dropped before the new document is checked, so a failed load leaves no document rather than
    // the previous one.
    FreeEffectFile();
    XmlNode root = document ? document->child("effects") : XmlNode();
    if (!root) {
        Log("ERROR: Cannot load effect document '%s'", source.c_str());
        return;
    }
    ReadConstants(root);
    // The root is a handle into the document. Moving the unique_ptr leaves the document where it
    // is, so the handle stays good.
    sDocument = std::move(document);
    sRoot = root;
}

} // namespace

void LoadEffectFile(const std::string& fileName)
{
    Keep(XmlOpen(fileName), fileName);
}

void LoadEffectConstants(const std::string& fileName)
{
    // A document of its own: the kept one (and the effects made from it) stays as it is.
    const std::unique_ptr<XmlDocument> document = XmlOpen(fileName);
    if (XmlNode root = document ? document->child("effects") : XmlNode())
        ReadConstants(root);
}

void LoadEffectBuffer(const void* data, size_t size)
{
    auto document = XmlCreateDocument();
    if (!XmlLoadBuffer(data, size, *document))
        document.reset();
    Keep(std::move(document), "(memory)");
}

void LoadCallbackParamDecls()
{
    if (!sRoot)
        return;
    for (XmlNode function : sRoot.child("callback_params").children("function")) {
        char name[128] = {};
        XmlGetAttr(function, "name", name, sizeof(name));
        std::vector<CallbackParamDecl> list;
        for (XmlNode param : function.children("param")) {
            CallbackParamDecl declaration;
            if (!XmlGetAttrStringA(param, "name", declaration.name))
                continue;
            std::string type;
            XmlGetAttrStringA(param, "type", type);
            // Any other type text, or none, leaves the declaration at its default, kFloat.
            if (type == "int")
                declaration.type = CallbackParamDecl::kInt;
            else if (type == "bool")
                declaration.type = CallbackParamDecl::kBool;
            list.push_back(std::move(declaration));
        }
        // A function listed twice keeps only its later list; the two are not merged.
        sDeclarations[name] = std::move(list);
    }
}

std::unique_ptr<KtEffect> CreateEffect(const std::string& name)
{
    if (!sRoot)
        return nullptr;
    // The first element with the name wins, so a later duplicate can't be created.
    for (XmlNode element : sRoot.children("effect")) {
        if (name == element.attribute("name").value()) {
            auto effect = std::make_unique<KtEffect>(name);
            effect->Load(element);
            return effect;
        }
    }
    return nullptr;
}

void FreeEffectFile()
{
    // The handle is cleared before the document it points into is destroyed.
    sRoot = XmlNode();
    sDocument.reset();
    sDeclarations.clear();
}

const CallbackParamDeclTable& GetCallbackParamDecls()
{
    return sDeclarations;
}

std::vector<std::string> GetEffectNames()
{
    std::vector<std::string> names;
    for (XmlNode element : sRoot.children("effect"))
        names.emplace_back(element.attribute("name").value());
    return names;
}

void ResetEffectConstants()
{
    for (const Constant& constant : kConstants)
        *constant.value = constant.defaultValue;
}
