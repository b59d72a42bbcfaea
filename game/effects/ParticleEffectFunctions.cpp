// The effect functions that make, draw and stop particle systems, and the input blocking pair.

#include "engine/graphics/Graphics.h"
#include "game/effects/EffectFunctionList.h"
#include "game/effects/EffectServices.h"
#include "game/effects/ParticleSystem.h"

#include <cstring>

using namespace EffectFunctionsDetail;

namespace {

// Shared by the functions of this file and replaced as a whole by SetEffectServices. Until that is
// called with a registry, the particle functions create nothing and the input blocking pair does
// nothing.
EffectServices sServices;

// Same red, green and blue as kWhite, so blending between the two keys changes alpha alone.
const Kesto::ColorRgba kWhiteAlpha1(255, 255, 255, 1);
const Kesto::ColorRgba kWhite(255, 255, 255, 255);

ParticleSystemParams GoalStars(const char* texture, float speed, float lifetime, double driftY)
{
    ParticleSystemParams block;
    // Copies one character less than the array holds. The array starts zero-filled, so the last
    // byte stays the terminator even for a name that is too long.
    std::strncpy(block.textureId, texture, sizeof(block.textureId) - 1);
    block.keyCount = 3;
    block.keys[0] = {0.0f, kWhiteAlpha1};
    block.keys[1] = {0.1f, kWhite};
    // The last key must lie past age 1 or SetParams refuses the block; 1.01 meets that while the
    // fade still ends practically with the particle's life.
    block.keys[2] = {1.01f, kWhiteAlpha1};
    block.rate = 30.0f;
    block.speed = speed;
    block.startSize = 0.3f;
    block.endSize = 1.2f;
    block.lifetime = lifetime;
    block.shape = ParticleSystemParams::kPoint;
    block.emitterX = 400.0f;
    block.emitterY = 300.0f;
    block.driftX = 0.0;
    block.driftY = driftY;
    block.angle = 0.0f;
    block.spread = 360.0f;
    block.speedDecayTime = 1.3f;
    block.jitterRatio = 0.5f;
    // 15 is all four jitter flags together (1 + 2 + 4 + 8), so start size, end size, speed and
    // lifetime each vary. With the ratio of 0.5, a speed of 400 becomes anything from 200 to 600.
    block.jitterFlags = 15;
    return block;
}

// The slot's system, made from the block when the slot is empty; null without a registry.
ParticleSystem* SystemInSlot(KtEffect& effect, int slot, const ParticleSystemParams& block)
{
    // A filled slot wins over the block: later calls get the existing system with its first
    // settings, even if they pass different ones.
    if (ParticleSystem* system = effect.GetParam<ParticleSystem>(slot))
        return system;
    if (!sServices.particles)
        return nullptr;
    // The registry owns the system and the slot only holds a plain pointer to it. The system
    // copies the block, so callers may pass a temporary.
    ParticleSystem* system = sServices.particles->Create(&block, &effect, sServices.textures);
    effect.SetParam(slot, system);
    return system;
}

constexpr int kParticleSlots[] = {EffectValueSlot::kParticles1, EffectValueSlot::kParticles2,
                                  EffectValueSlot::kParticles3, EffectValueSlot::kParticles4};

} // namespace

void SetEffectServices(const EffectServices& services)
{
    sServices = services;
}

const EffectServices& GetEffectServices()
{
    return sServices;
}

int FuncOnGoalExpertPSEffect(const EffectCall& call)
{
    const EffectControlContext* context = ControlOf(call);
    if (!context)
        return 1;
    KtEffect& effect = *context->effect;
    // Only the exact end values act: 0 creates and starts both systems, 1 stops them, and calls in
    // between change nothing.
    if (context->t == 0.0f) {
        if (ParticleSystem* small = SystemInSlot(effect, EffectValueSlot::kParticles1,
                                                 GoalStars("fx_goal_star_small", 400.0f, 1.0f, 20.0)))
            small->Start();
        if (ParticleSystem* big = SystemInSlot(effect, EffectValueSlot::kParticles2,
                                               GoalStars("fx_goal_star_big", 300.0f, 0.8f, 50.0)))
            big->Start();
    } else if (context->t == 1.0f) {
        // Reads the slots directly instead of through SystemInSlot, so stopping never creates a
        // system.
        for (int slot : {EffectValueSlot::kParticles1, EffectValueSlot::kParticles2})
            if (ParticleSystem* system = effect.GetParam<ParticleSystem>(slot))
                system->Stop();
    }
    return 1;
}

int FuncOnWorkerWorkingPSEffect(const EffectCall& call)
{
    // Takes the effect from the call itself and uses no t, so the smoke starts whatever the
    // progress is.
    KtEffect* effect = call.Effect();
    if (!effect)
        return 1;
    const int* baseX = effect->GetParam<int>(EffectValueSlot::kSmokeBaseX);
    const int* baseY = effect->GetParam<int>(EffectValueSlot::kSmokeBaseY);
    const std::string* orientation = effect->GetParam<std::string>(EffectValueSlot::kOrientation);
    const bool* mirrored = effect->GetParam<bool>(EffectValueSlot::kMirrored);
    // Any orientation other than the two below, or none, keeps these zeros and emits at the base
    // point.
    int dx = 0;
    int dy = 0;
    float angle = 0.0f;
    const bool mirror = mirrored && *mirrored;
    // Mirroring flips only the horizontal offset; each case has its own angle. With a base of 100,
    // 50, "tr" emits at 125, 45, or at 75, 45 when mirrored.
    if (orientation && *orientation == "tr") {
        dx = mirror ? -25 : 25;
        dy = -5;
        angle = mirror ? 139.0f : 228.0f;
    } else if (orientation && *orientation == "br") {
        dx = mirror ? -24 : 24;
        dy = 2;
        angle = mirror ? 20.0f : -60.0f;
    }
    ParticleSystemParams block;
    std::strncpy(block.textureId, "fx_work_smoke", sizeof(block.textureId) - 1);
    block.keyCount = 4;
    block.keys[0] = {0.0f, kWhiteAlpha1};
    block.keys[1] = {0.2f, kWhite};
    block.keys[2] = {0.8f, kWhite};
    block.keys[3] = {1.01f, kWhiteAlpha1};
    block.rate = 5.0f;
    block.speed = 30.0f;
    block.startSize = 0.5f;
    block.endSize = 1.0f;
    block.lifetime = 1.5f;
    block.shape = ParticleSystemParams::kPoint;
    block.emitterX = float((baseX ? *baseX : 0) + dx);
    block.emitterY = float((baseY ? *baseY : 0) + dy);
    block.angle = angle;
    block.spread = 180.0f;
    block.speedDecayTime = 1.5f;
    block.jitterRatio = 0.5f;
    // 10 is the end size and lifetime flags (2 + 8); speed and start size stay fixed.
    block.jitterFlags = 10;
    // The block counts only on the first call for this effect. Repeated calls just set the started
    // flag again and do not restart the smoke.
    if (ParticleSystem* system = SystemInSlot(*effect, EffectValueSlot::kParticles1, block))
        system->Start();
    return 1;
}

int RenderPSFunc(const EffectCall& call)
{
    KtEffect* effect = call.Effect();
    // Returns 0 when there is nothing to draw with, unlike the control functions, which return 1
    // even when they do nothing.
    if (!effect || !effect->HasParam(EffectValueSlot::kGraphics))
        return 0;
    Kesto::Graphics* g = effect->GetParam<Kesto::Graphics>(EffectValueSlot::kGraphics);
    if (!g)
        return 0;
    // Slots are drawn in array order, so a later slot's particles cover those of an earlier one.
    for (int slot : kParticleSlots)
        if (ParticleSystem* system = effect->GetParam<ParticleSystem>(slot))
            system->Render(*g);
    return 1;
}

int StopPSFunc(const EffectCall& call)
{
    KtEffect* effect = call.Effect();
    if (!effect || !effect->HasParam(EffectValueSlot::kGraphics))
        return 0;
    // Ends emission only. Particles already in flight stay in their systems and go on ageing with
    // each update.
    for (int slot : kParticleSlots)
        if (ParticleSystem* system = effect->GetParam<ParticleSystem>(slot))
            system->Stop();
    return 1;
}

int WidgetsLock(const EffectCall&)
{
    // The callback is optional; without one the call still reports 1.
    if (sServices.showInputBlocker)
        sServices.showInputBlocker();
    return 1;
}

int WidgetsUnlock(const EffectCall&)
{
    if (sServices.hideInputBlocker)
        sServices.hideInputBlocker();
    return 1;
}
