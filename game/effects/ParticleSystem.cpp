/*
 * Simulates and draws particles, and keeps each system alive as long as its owner effect.
 * SetParams checks a block and builds the pool, and a null pool afterwards marks a system whose
 * block was refused. Update first ages, moves and recolours the live particles, then lets Emit add
 * new ones for the time gathered in the accumulator, and Render draws the result. Particles live
 * in pool memory while the vector holds plain pointers to them, so they must be destroyed and
 * freed before the pool goes. The registry maps effects to their systems and listens for the
 * effects' deletion.
 */
#include "game/effects/ParticleSystem.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/EffectMath.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "game/shell/TextureLibrary.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The runtime's rand() range, which the emitter's formulas divide by.
constexpr float kRandMax = 32767.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.1415927f;

} // namespace

ParticleSystem::ParticleSystem(const ParticleSystemParams* block, TextureLibrary* library) : mLibrary(library)
{
    // The result is dropped: a refused block still gives a valid object, whose null pool turns
    // Update and Emit into no-ops.
    SetParams(block);
}

ParticleSystem::~ParticleSystem()
{
    // Must come before the pool is reset, since the particles live in its memory and are handed
    // back to it.
    ReleaseAll();
    mPool.reset();
    mTexture.Release();
}

void ParticleSystem::ReleaseAll()
{
    // The pool is not tested here because particles can exist only while there is one; without it
    // the loop has nothing to visit.
    for (Particle* particle : mParticles) {
        particle->~Particle();
        mPool->Free(particle);
    }
    mParticles.clear();
}

bool ParticleSystem::SetParams(const ParticleSystemParams* block)
{
    if (!block)
        return true;
    // Everything old goes before the first check, so a refused block cannot leave particles from
    // the previous one. The started flag is kept, so a running system goes on emitting with the
    // new block.
    ReleaseAll();
    mPool.reset();
    mTexture.Release();
    mAccumulator = 0.0f;
    mParams = *block;
    mParams.textureId[sizeof(mParams.textureId) - 1] = '\0';
    const int keyCount = mParams.keyCount;
    // No keys at all is allowed and means plain white particles. Otherwise the keys must span 0 to
    // beyond 1, so that the colour search in Update finds a pair for every relative age.
    if (keyCount != 0) {
        const char* failure = nullptr;
        if (keyCount < 2)
            failure = "ERROR: [PS: ] age color count less than 2 !..";
        else if (keyCount > ParticleSystemParams::kMaxKeys)
            failure = "ERROR: [PS: ] age color count greater than 8 !..";
        else if (mParams.keys[0].age > 0.0f)
            failure = "ERROR: [PS: ] first color age must be equal to 0!..";
        else if (!(mParams.keys[keyCount - 1].age > 1.0f))
            failure = "ERROR: [PS: ] last color age must be greater than 1!..";
        if (failure) {
            Log("%s", failure);
            return false;
        }
    }
    // A rate or lifetime that is not positive would divide by zero; refused like the keys.
    if (!(mParams.rate > 0.0f) || !(mParams.lifetime > 0.0f)) {
        Log("ERROR: [PS: ] rate and lifetime must be greater than 0!..");
        return false;
    }
    // The number of particles alive at a steady rate, rounded up: 5 per second living 1.5 seconds
    // gives 7.5, so 8.
    const float capacity = std::ceil(mParams.rate * mParams.lifetime);
    // Written as a negated comparison so that a NaN or infinite product is refused too, before the
    // conversion to int.
    if (!(capacity <= float(kMaxCapacity))) {
        Log("ERROR: [PS: ] too many particles!..");
        return false;
    }
    mParams.capacity = int(capacity);
    mParticles.reserve(size_t(mParams.capacity));
    // Created only after all checks have passed, because the other methods take a pool as proof of
    // a usable block.
    mPool = std::make_unique<BlockPool>(sizeof(Particle), mParams.capacity + 1);
    LoadTexture();
    return true;
}

void ParticleSystem::LoadTexture()
{
    mTexture.Release();
    // With an empty name or no library the handle stays released: the particles are still
    // simulated, but Render draws nothing.
    if (mParams.textureId[0] != '\0' && mLibrary)
        mTexture = mLibrary->GetHandle(mParams.textureId);
}

void ParticleSystem::Stop()
{
    mStarted = false;
    mAccumulator = 0.0f;
}

void ParticleSystem::ClearParticles()
{
    mStarted = false;
    mAccumulator = 0.0f;
    if (mPool)
        ReleaseAll();
}

float ParticleSystem::Jitter(float value) const
{
    // Maps the random number to a factor between 1 - jitterRatio and 1 + jitterRatio. For a value
    // of 400 and a ratio of 0.5, r = 0 gives 200 and r = 32767 gives 600.
    const float r = float(NextGameRandom());
    return value + (2.0f * r / kRandMax - 1.0f) * mParams.jitterRatio * value;
}

void ParticleSystem::Update(float dt)
{
    if (!mPool)
        return;
    const ParticleSystemParams& p = mParams;
    const int keyCount = p.keyCount;
    // No increment in the header: when a particle dies, the last one moves into its place and
    // index i must be visited again. The order of the particles is therefore not stable.
    for (size_t i = 0; i < mParticles.size();) {
        Particle* particle = mParticles[i];
        particle->age += dt;
        if (particle->age > particle->lifetime) {
            mParticles[i] = mParticles.back();
            mParticles.pop_back();
            particle->~Particle();
            mPool->Free(particle);
            continue;
        }
        particle->remainingDecay = std::max(particle->remainingDecay - dt, 0.0f);
        // The share of the starting speed that is left, falling in a straight line from 1 to 0
        // over speedDecayTime. With a decay time of 1.3, half the speed is left after 0.65
        // seconds. A decay time of 0 gives 0, so only the drift moves the particle.
        const float k = p.speedDecayTime > 0.0f ? particle->remainingDecay / p.speedDecayTime : 0.0f;
        particle->x += double(dt * k * particle->speed) * particle->directionX;
        particle->x += double(dt) * p.driftX;
        particle->y += double(dt * k * particle->speed) * particle->directionY;
        particle->y += double(dt) * p.driftY;
        const float m = particle->age / particle->lifetime;
        if (keyCount > 0) {
            // The search resumes at the remembered key because a particle only gets older.
            // Starting at 1 keeps key - 1 valid. With keys at 0, 0.1 and 1.01, a relative age of
            // 0.05 uses the first pair at f = 0.5, and 0.5 uses the second pair.
            int key = std::max(particle->keyIndex, 1);
            while (key < keyCount - 1 && !(p.keys[key].age > m))
                ++key;
            particle->keyIndex = key;
            const ParticleColorKey& from = p.keys[key - 1];
            const ParticleColorKey& to = p.keys[key];
            const float span = to.age - from.age;
            // Two keys of the same age would divide by zero; the later key's colour is taken
            // instead.
            const float f = span != 0.0f ? (m - from.age) / span : 1.0f;
            particle->color.mRed =
                TruncSaturate(float(from.color.mRed) + float(to.color.mRed - from.color.mRed) * f);
            particle->color.mGreen =
                TruncSaturate(float(from.color.mGreen) + float(to.color.mGreen - from.color.mGreen) * f);
            particle->color.mBlue =
                TruncSaturate(float(from.color.mBlue) + float(to.color.mBlue - from.color.mBlue) * f);
            particle->color.mAlpha =
                TruncSaturate(float(from.color.mAlpha) + float(to.color.mAlpha - from.color.mAlpha) * f);
        } else {
            particle->color = Kesto::ColorRgba(255, 255, 255, 255);
        }
        particle->size = particle->startSize + m * (particle->endSize - particle->startSize);
        ++i;
    }
    // Emission comes after the loop, so new particles are not aged in the step that made them.
    // They keep size 0 and a transparent colour until the next Update.
    if (mStarted) {
        mAccumulator += dt;
        Emit();
    }
}

void ParticleSystem::Emit()
{
    if (!mPool)
        return;
    const ParticleSystemParams& p = mParams;
    const float period = 1.0f / p.rate;
    // Only whole periods emit, and the rest is carried over: at 30 per second, 0.11 seconds gives
    // 3 particles and leaves about 0.01.
    const int count = TruncSaturate(mAccumulator / period);
    for (int o = 0; o < count; ++o) {
        if (int(mParticles.size()) >= p.capacity || mPool->IsFull())
            break;
        // Built in place in pool memory, which is why removal calls the destructor by hand and
        // then Free instead of delete.
        auto* particle = new (mPool->Alloc()) Particle();
        particle->speed = (p.jitterFlags & ParticleSystemParams::kJitterSpeed) ? Jitter(p.speed) : p.speed;
        particle->x = double(TruncSaturate(p.emitterX));
        particle->y = double(TruncSaturate(p.emitterY));
        // Spreads a batch over time, as if the particles had come one period apart: at 30 per
        // second the third starts about 0.067 seconds old.
        particle->age = float(o) * period;
        particle->color = Kesto::ColorRgba(0, 0, 0, 0);
        particle->size = 0.0f;
        particle->keyIndex = 0;
        particle->startSize =
            (p.jitterFlags & ParticleSystemParams::kJitterStartSize) ? Jitter(p.startSize) : p.startSize;
        particle->endSize =
            (p.jitterFlags & ParticleSystemParams::kJitterEndSize) ? Jitter(p.endSize) : p.endSize;
        particle->lifetime =
            (p.jitterFlags & ParticleSystemParams::kJitterLifetime) ? Jitter(p.lifetime) : p.lifetime;
        particle->remainingDecay = p.speedDecayTime;
        if (p.shape == ParticleSystemParams::kRectangle) {
            // The emitter is the rectangle's corner, not its centre, and jitterRatio sets how much
            // of it is filled. For a width of 100, a ratio of 0.5 gives offsets from 0 to 100,
            // while a ratio of 0 always gives 50.
            particle->x += TruncSaturate(Jitter(p.rectWidth) - 0.5f * p.rectWidth);
            particle->y += TruncSaturate(Jitter(p.rectHeight) - 0.5f * p.rectHeight);
        } else if (p.shape == ParticleSystemParams::kHalfDisc) {
            // The angle covers only 0 to pi, so the sine is not negative and the particles start
            // on the side of larger y.
            const float phi = float(NextGameRandom()) * kPi / kRandMax;
            const float r = float(NextGameRandom()) * p.radius / kRandMax;
            particle->x += TruncSaturate(r * std::cos(phi));
            particle->y += TruncSaturate(r * std::sin(phi));
        }
        // Picks a direction within half the spread on either side of the angle; a spread of 360
        // covers the full circle.
        const float theta =
            ((float(NextGameRandom()) / kRandMax - 0.5f) * p.spread + p.angle) * kDegreesToRadians;
        // Angle 0 points towards larger y and 90 degrees towards smaller x.
        particle->directionX = -std::sin(theta);
        particle->directionY = std::cos(theta);
        mParticles.push_back(particle);
        mAccumulator -= period;
    }
}

void ParticleSystem::Render(Kesto::Graphics& g)
{
    if (mParticles.empty() || !mTexture.GetDesc())
        return;
    Kesto::MemoryImage* image = mTexture.GetImage();
    if (!image)
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const Kesto::IntRect source(0, 0, width, height);
    // Remembered so that each draw can put the caller's setting back.
    const bool colorize = g.GetColorizeImages();
    for (const Particle* particle : mParticles) {
        const int w = TruncSaturate(float(width) * particle->size);
        const int h = TruncSaturate(float(height) * particle->size);
        // The position is the particle's centre: x = 100 with a width of 20 gives a left edge of
        // 90.
        const Kesto::IntRect destination(TruncSaturate(particle->x - 0.5 * w),
                                         TruncSaturate(particle->y - 0.5 * h), w, h);
        g.SetColor(particle->color);
        g.SetColorizeImages(true);
        g.DrawImage(image, destination, source);
        g.SetColorizeImages(colorize);
    }
}

ParticleSystemRegistry::~ParticleSystemRegistry()
{
    DeleteAll();
}

ParticleSystem* ParticleSystemRegistry::Create(const ParticleSystemParams* block, KtEffect* owner,
                                               TextureLibrary* library)
{
    // A refused block still yields a registered system and a non-null pointer; it just never
    // emits.
    auto system = std::make_unique<ParticleSystem>(block, library);
    ParticleSystem* raw = system.get();
    Register(owner, std::move(system));
    return raw;
}

void ParticleSystemRegistry::Register(KtEffect* owner, std::unique_ptr<ParticleSystem> system)
{
    if (owner)
        owner->AddDeleteListener(this);
    // A null owner is accepted, but no effect's deletion will ever remove that system, only
    // DeleteAll. Equal keys keep their insertion order in a multimap, which gives UpdateOwner its
    // order.
    mSystems.emplace(owner, std::move(system));
}

void ParticleSystemRegistry::UpdateOwner(KtEffect* owner, float dt)
{
    const auto range = mSystems.equal_range(owner);
    for (auto it = range.first; it != range.second; ++it)
        it->second->Update(dt);
}

void ParticleSystemRegistry::ClearAllParticles()
{
    for (auto& [owner, system] : mSystems)
        system->ClearParticles();
}

void ParticleSystemRegistry::DeleteAll()
{
    // Systems of one owner are neighbours in the map, so comparing with the previous owner is
    // enough to unregister once per effect.
    KtEffect* last = nullptr;
    for (auto& [owner, system] : mSystems) {
        if (owner && owner != last)
            owner->RemoveDeleteListener(this);
        last = owner;
    }
    mSystems.clear();
}

void ParticleSystemRegistry::OnEffectDeleted(KtEffect* effect)
{
    // Erasing by key destroys every system of that effect at once, so pointers to them must not be
    // used afterwards.
    mSystems.erase(effect);
}
