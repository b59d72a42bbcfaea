#pragma once

// What the effect functions use of the application: the particle registry and the texture
// library for the particle effects, and the input blocker that WidgetsLock and WidgetsUnlock
// show and hide. The application sets them; until then (and for any entry left empty) the
// functions skip what needs them.

#include <functional>

class ParticleSystemRegistry;
class TextureLibrary;

struct EffectServices
{
    ParticleSystemRegistry* particles = nullptr;
    TextureLibrary* textures = nullptr;
    std::function<void()> showInputBlocker;
    std::function<void()> hideInputBlocker;
};

void SetEffectServices(const EffectServices& services);
const EffectServices& GetEffectServices();
