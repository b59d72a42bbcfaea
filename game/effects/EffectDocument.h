#pragma once

// The effect document "cfg\effect.xml": tuning constants, the parameter declarations of the
// effect functions, and the "effect" elements effects are created from. The document is opened
// once and kept; effects are created from it on any thread (it is only read by then).

#include "game/shell/XmlHelpers.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KtEffect;

struct CallbackParamDecl
{
    static constexpr int kInt = 0;
    static constexpr int kFloat = 1;
    static constexpr int kBool = 2;

    std::string name;
    int type = kFloat;
};
using CallbackParamDeclTable = std::map<std::string, std::vector<CallbackParamDecl>>;

// The tuning constants the document may overwrite (defaults until it does).
extern float DebriefingFirstAchievementDelay;
extern float DebriefingNextAchievementDelay;
extern float Match3EffectFlyTime;
extern float Match3PosX;
extern float CareerAchievX;
extern float CareerAchievY;
extern float CareerAchievW;

inline constexpr const char* kEffectFileName = "cfg\\effect.xml";

// Reads the constants and keeps the document. A missing or malformed document: one ERROR line,
// the constants keep their defaults and CreateEffect gives null.
void LoadEffectFile(const std::string& fileName = kEffectFileName);
// Reads the constants again from the document, leaving the kept document alone (the developer
// reload key). A missing document changes nothing.
void LoadEffectConstants(const std::string& fileName = kEffectFileName);
// The same from bytes in memory (tests, fuzzing).
void LoadEffectBuffer(const void* data, size_t size);
// Fills the declaration table from "callback_params/function"; nothing without a document.
void LoadCallbackParamDecls();
// A new effect from the "effect" element of that name, or null.
std::unique_ptr<KtEffect> CreateEffect(const std::string& name);
// Drops the kept document and the declarations; the constants keep their values.
void FreeEffectFile();
const CallbackParamDeclTable& GetCallbackParamDecls();
// Every "effect" name of the kept document, in document order.
std::vector<std::string> GetEffectNames();
// The constants back to their defaults.
void ResetEffectConstants();
