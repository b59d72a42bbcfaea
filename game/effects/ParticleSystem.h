#pragma once

// Particle systems: an emitter spawns textured particles at a steady rate, moves them with a
// decaying speed plus a constant drift, fades their colour through age keys and grows or shrinks
// them over their life. Systems are made by effect functions, keyed by their owner effect in the
// registry, which updates them with their owner and deletes them with it.

#include "engine/core/ColorRgba.h"
#include "game/effects/BlockPool.h"
#include "game/effects/KtEffect.h"
#include "game/shell/KtImageHandle.h"

#include <map>
#include <memory>
#include <vector>

namespace Kesto {
class Graphics;
}
class TextureLibrary;

struct ParticleColorKey
{
    // A fraction of the particle's lifetime.
    float age = 0.0f;
    Kesto::ColorRgba color;
};

struct ParticleSystemParams
{
    static constexpr int kMaxKeys = 8;
    // Shapes.
    static constexpr int kPoint = 0;
    static constexpr int kRectangle = 1;
    static constexpr int kHalfDisc = 2;
    // Jitter flags.
    static constexpr int kJitterStartSize = 1;
    static constexpr int kJitterEndSize = 2;
    static constexpr int kJitterSpeed = 4;
    static constexpr int kJitterLifetime = 8;

    char unused1[128] = {};
    char unused2[128] = {};
    char textureId[128] = {};
    int keyCount = 0;
    ParticleColorKey keys[kMaxKeys];
    float rate = 0.0f;
    float speed = 0.0f;
    float startSize = 0.0f;
    float endSize = 0.0f;
    float lifetime = 0.0f;
    int shape = kPoint;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    float radius = 0.0f;
    float emitterX = 0.0f;
    float emitterY = 0.0f;
    double driftX = 0.0;
    double driftY = 0.0;
    float angle = 0.0f;
    float spread = 0.0f;
    float speedDecayTime = 0.0f;
    float jitterRatio = 0.0f;
    int jitterFlags = 0;
    int reserved[2] = {};
    // Computed by the system.
    int capacity = 0;
};

struct Particle
{
    double x = 0.0;
    double y = 0.0;
    float age = 0.0f;
    Kesto::ColorRgba color;
    float size = 0.0f;
    int keyIndex = 0;
    float startSize = 0.0f;
    float endSize = 0.0f;
    float lifetime = 0.0f;
    double directionX = 0.0;
    double directionY = 0.0;
    float speed = 0.0f;
    float remainingDecay = 0.0f;
};

class ParticleSystem
{
public:
    // The largest capacity a block may ask for.
    static constexpr int kMaxCapacity = 65536;

    // Made stopped; SetParams(block). The library gives the texture (may be null: no texture).
    ParticleSystem(const ParticleSystemParams* block, TextureLibrary* library);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // True for a null block (nothing changes). Otherwise drops everything, copies the block and
    // checks it; a refused block (keys, rate, lifetime) leaves a system that does nothing and
    // gives false with one ERROR line.
    bool SetParams(const ParticleSystemParams* block);
    void LoadTexture();
    void Start() { mStarted = true; }
    // Emission stops; live particles live on.
    void Stop();
    // Emission stops and every particle goes at once.
    void ClearParticles();
    void Update(float dt);
    void Emit();
    void Render(Kesto::Graphics& g);

    bool IsStarted() const { return mStarted; }
    const std::vector<Particle*>& GetParticles() const { return mParticles; }
    const ParticleSystemParams& GetParams() const { return mParams; }
    float GetAccumulator() const { return mAccumulator; }
    const BlockPool* GetPool() const { return mPool.get(); }

private:
    float Jitter(float value) const;
    void ReleaseAll();

    std::vector<Particle*> mParticles;
    std::unique_ptr<BlockPool> mPool;
    ParticleSystemParams mParams;
    float mAccumulator = 0.0f;
    bool mStarted = false;
    KtImageHandle mTexture;
    TextureLibrary* mLibrary;
};

// Every particle system, keyed by its owner effect. Systems are deleted with their owner effect,
// or all at once by DeleteAll and the registry's destructor.
class ParticleSystemRegistry final : private KtEffect::DeleteListener
{
public:
    ParticleSystemRegistry() = default;
    ~ParticleSystemRegistry();
    ParticleSystemRegistry(const ParticleSystemRegistry&) = delete;
    ParticleSystemRegistry& operator=(const ParticleSystemRegistry&) = delete;

    // A new system owned by the registry under the owner effect.
    ParticleSystem* Create(const ParticleSystemParams* block, KtEffect* owner, TextureLibrary* library);
    void Register(KtEffect* owner, std::unique_ptr<ParticleSystem> system);
    // Updates the owner's systems in registration order.
    void UpdateOwner(KtEffect* owner, float dt);
    void ClearAllParticles();
    void DeleteAll();
    size_t Size() const { return mSystems.size(); }
    size_t CountOf(KtEffect* owner) const { return mSystems.count(owner); }

private:
    void OnEffectDeleted(KtEffect* effect) override;

    std::multimap<KtEffect*, std::unique_ptr<ParticleSystem>> mSystems;
};
