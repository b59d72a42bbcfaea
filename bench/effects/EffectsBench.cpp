// Effect stepping and particle drawing.
//
// EffectStep/1000/ours steps 1,000 effects (two cycling timers each, with a range and two
// points) by 0.01 s; EffectStep/1000/direct makes the calls of one such step, recorded from the
// same effects, from a list. Both report the calls made per step, and ours the allocations made
// per step once warm (none are expected).
// ParticleFrame/ours updates and draws about 150 particles (twelve smoke emitters, two star
// bursts) into a 1024 x 768 image; ParticleFrame/pixman runs the same update and draws the same
// particles with pixman.

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/KtEffect.h"
#include "game/effects/ParticleSystem.h"
#include "game/shell/GameRandom.h"
#include "game/shell/TextureLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pixman.h>
#include <vector>

// Counts the allocations of the whole program (the steps measured make none once warm). The
// replacements are kept out of line, where the compiler cannot pair a new it sees with a free.
namespace {
// Only ever grows, so a measurement takes the difference of two readings. The standard array and
// nothrow forms of new forward to the replacements below and are counted too.
int64_t sAllocations = 0;
} // namespace

[[gnu::noinline]] void* operator new(size_t size)
{
    // A request for 0 bytes becomes 1, because malloc(0) may return null and that would be taken
    // for a failure.
    ++sAllocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new(size_t size, std::align_val_t alignment)
{
    ++sAllocations;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 64 give (100 + 63) / 64 * 64 = 128.
    const size_t align = std::max(size_t(alignment), sizeof(void*));
    if (void* memory = std::aligned_alloc(align, (std::max(size, size_t(1)) + align - 1) / align * align))
        return memory;
    throw std::bad_alloc();
}

// Memory from malloc and from aligned_alloc both goes back through free, so the four forms of
// delete share one body. Frees are not counted.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace {

constexpr int kEffects = 1000;
constexpr float kStep = 0.01f;

// Collects what Touch reads; handing it to DoNotOptimize after the loop keeps the compiler from
// dropping that work.
int sSink = 0;
int64_t sCalls = 0;

// The callback behind both effect benchmarks, so they differ only in how the call is reached. A
// context with t = 0.5 and id 1 adds 50 + 1 to the sink; a call without a control context is still
// counted.
int Touch(const EffectCall& call)
{
    if (const EffectControlContext* context = call.Control())
        sSink += int(context->t * 100.0f) + context->id;
    ++sCalls;
    return 1;
}

// One call an effect made: the function and the event it was given.
struct RecordedCall
{
    EffectFunction function;
    // A copy, so the replay does not depend on the context the effect passed in.
    EffectControlContext context;
};
// Borrowed from EffectStepDirect and valid only while that records. Record does not check it for
// null, so it must be set before any effect calls back.
std::vector<RecordedCall>* sRecording = nullptr;

int Record(const EffectCall& call)
{
    // Stores Touch and not Record, so the replay does the same work as the measured effects and
    // does not append to the list it is walking.
    sRecording->push_back(RecordedCall{Touch, *call.Control()});
    return 1;
}

TimerControl MakeControl(int kind, int id, float start, float end, EffectFunction function)
{
    TimerControl control;
    control.kind = kind | kControlFunctionValid;
    control.id = id;
    control.startTime = start;
    control.endTime = end;
    control.function = function;
    control.active = true;
    return control;
}

// Builds the effects with timers of 1.0 s and 1.25 s and moves each to its own phase. The two
// cycles line up again after 500 steps (the least common multiple of 100 and 125), so effect 499
// starts at 4.99 s and effect 500 at 0 again. Moving an effect to its phase can already invoke the
// function, which must therefore be ready before this is called.
std::vector<std::unique_ptr<KtEffect>> MakeEffects(EffectFunction function)
{
    std::vector<std::unique_ptr<KtEffect>> effects;
    for (int i = 0; i < kEffects; ++i) {
        auto effect = std::make_unique<KtEffect>("bench");
        EffectTimerEntry entries[2];
        std::vector<TimerControl> controls[2];
        for (int t = 0; t < 2; ++t) {
            entries[t].index = t;
            entries[t].state.flags =
                TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
            entries[t].state.length = 1.0f + 0.25f * float(t);
            entries[t].state.direction = KtTimer::kForward;
            entries[t].state.type = KtTimer::kCycle;
            entries[t].state.running = true;
            controls[t] = {MakeControl(kControlRange, 0, 0.0f, 1.0f, function),
                           MakeControl(kControlPoint, 1, 0.25f, 0.0f, function),
                           MakeControl(kControlPoint, 2, 0.75f, 0.0f, function)};
        }
        AddEffectTimers(*effect, 2, entries, controls);
        // Spread the effects evenly over the cycles of both timers (100 and 125 steps), so that
        // every step makes about as many calls as any other.
        effect->Update(float(i % 500) * kStep);
        effects.push_back(std::move(effect));
    }
    return effects;
}

void EffectStepOurs(benchmark::State& state)
{
    auto effects = MakeEffects(Touch);
    // Warm: every timer has been through its cycle once.
    for (int i = 0; i < 200; ++i)
        for (auto& effect : effects)
            effect->Update(kStep);
    // Creation and warm-up have already counted calls, and the library may run this function
    // several times, so counting starts afresh here.
    sCalls = 0;
    const int64_t allocations = sAllocations;
    for (auto _ : state) {
        for (auto& effect : effects)
            effect->Update(kStep);
    }
    // Read before the counters are filled in, since inserting into that map allocates as well.
    const int64_t allocated = sAllocations - allocations;
    benchmark::DoNotOptimize(sSink);
    // Items are effects, not calls, in both benchmarks, so their item rates compare directly.
    state.SetItemsProcessed(state.iterations() * kEffects);
    state.counters["calls"] = double(sCalls) / double(state.iterations());
    state.counters["allocs"] = double(allocated) / double(state.iterations());
}
BENCHMARK(EffectStepOurs)->Name("EffectStep/1000/ours");

void EffectStepDirect(benchmark::State& state)
{
    // The calls of one step of the same effects, each given to the function the control names.
    std::vector<RecordedCall> calls;
    {
        // Must come before MakeEffects, whose phase updates may already reach Record.
        sRecording = &calls;
        auto effects = MakeEffects(Record);
        // Drops the calls made while the effects were moved to their phases; the list then holds
        // exactly one step.
        calls.clear();
        for (auto& effect : effects)
            effect->Update(kStep);
        sRecording = nullptr;
    }
    sCalls = 0;
    for (auto _ : state) {
        for (RecordedCall& call : calls) {
            // Changes the argument on every pass, so the replay is not the same sum over and over.
            // The time climbs without wrapping.
            call.context.t += kStep;
            call.function(EffectCall::ForControl(call.context));
        }
    }
    benchmark::DoNotOptimize(sSink);
    state.SetItemsProcessed(state.iterations() * kEffects);
    state.counters["calls"] = double(sCalls) / double(state.iterations());
}
BENCHMARK(EffectStepDirect)->Name("EffectStep/1000/direct");

// ---- Particles ----------------------------------------------------------------------------------

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kSprite = 16;

// Alpha rises from 1 to 255 by 0.2, holds until 0.8 and falls back by 1.01; with the last key past
// 1.0, a lookup at 1.0 still lies between two keys.
ParticleSystemParams SmokeBlock(float x, float y, float angle)
{
    ParticleSystemParams block;
    std::strcpy(block.textureId, "sprite");
    block.keyCount = 4;
    block.keys[0] = {0.0f, Kesto::ColorRgba(255, 255, 255, 1)};
    block.keys[1] = {0.2f, Kesto::ColorRgba(255, 255, 255, 255)};
    block.keys[2] = {0.8f, Kesto::ColorRgba(255, 255, 255, 255)};
    block.keys[3] = {1.01f, Kesto::ColorRgba(255, 255, 255, 1)};
    // Rate times lifetime gives the steady count: 5 * 1.5 = 7.5 per emitter, or about 90 for
    // twelve. The star bursts add about 30 * 1.0 and 30 * 0.8, which makes roughly 144.
    block.rate = 5.0f;
    block.speed = 30.0f;
    block.startSize = 0.5f;
    block.endSize = 1.0f;
    block.lifetime = 1.5f;
    block.emitterX = x;
    block.emitterY = y;
    block.angle = angle;
    block.spread = 180.0f;
    block.speedDecayTime = 1.5f;
    block.jitterRatio = 0.5f;
    block.jitterFlags = 10;
    return block;
}

// The two bursts share one emitter position and differ in speed, lifetime and drift. Sizes scale
// the 16-pixel sprite, so 0.3 to 1.2 means about 4 to 19 pixels.
ParticleSystemParams StarBlock(float speed, float lifetime, double drift)
{
    ParticleSystemParams block;
    std::strcpy(block.textureId, "sprite");
    block.keyCount = 3;
    block.keys[0] = {0.0f, Kesto::ColorRgba(255, 255, 255, 1)};
    block.keys[1] = {0.1f, Kesto::ColorRgba(255, 255, 255, 255)};
    block.keys[2] = {1.01f, Kesto::ColorRgba(255, 255, 255, 1)};
    block.rate = 30.0f;
    block.speed = speed;
    block.startSize = 0.3f;
    block.endSize = 1.2f;
    block.lifetime = lifetime;
    block.emitterX = 400.0f;
    block.emitterY = 300.0f;
    block.driftY = drift;
    block.spread = 360.0f;
    block.speedDecayTime = 1.3f;
    block.jitterRatio = 0.5f;
    block.jitterFlags = 15;
    return block;
}

struct ParticleScene
{
    ParticleScene()
    {
        // Seeded before any system exists, so each scene starts from the same random sequence and
        // both benchmarks get comparable particles.
        SeedGameRandom(1);
        document.load_string("<root><texture id='sprite' file='.'/></root>");
        // Ignores the path and draws the sprite in memory, so no image file is needed. It has to
        // be installed before Load.
        library.SetLoader([](const std::string&) {
            auto image = std::make_unique<Kesto::MemoryImage>();
            image->Create(kSprite, kSprite);
            // Every channel equals alpha, which is valid premultiplied ARGB, and no pixel is
            // opaque, so each one needs real blending.
            uint32_t* bits = image->GetPixels();
            for (int y = 0; y < kSprite; ++y)
                for (int x = 0; x < kSprite; ++x)
                    bits[y * kSprite + x] = (x + y) % 3 ? 0xC0C0C0C0u : 0x80808080u;
            // The pixels were written through a raw pointer, so the image has to be told that they
            // changed.
            image->MarkBitsChanged();
            return image;
        });
        library.Load(document.child("root"));
        screen.Create(kScreenW, kScreenH);
        for (int i = 0; i < 12; ++i) {
            ParticleSystemParams smoke = SmokeBlock(float(80 + 70 * i), float(200 + 30 * (i % 5)), 180.0f);
            systems.push_back(registry.Create(&smoke, &owner, &library));
        }
        ParticleSystemParams small = StarBlock(400.0f, 1.0f, 20.0);
        ParticleSystemParams big = StarBlock(300.0f, 0.8f, 50.0);
        systems.push_back(registry.Create(&small, &owner, &library));
        systems.push_back(registry.Create(&big, &owner, &library));
        for (ParticleSystem* system : systems)
            system->Start();
        // Two seconds to reach the steady count.
        for (int i = 0; i < 200; ++i)
            registry.UpdateOwner(&owner, kStep);
        texture = library.GetHandle("sprite");
        // Paired with the Release in the destructor, which runs while the library member still
        // exists.
        texture.Lock();
    }
    ~ParticleScene() { texture.Release(); }

    size_t Count() const
    {
        size_t count = 0;
        for (const ParticleSystem* system : systems)
            count += system->GetParticles().size();
        return count;
    }

    // Members are destroyed in reverse order, so the registry goes before the owner, library and
    // document declared above it. Keep this order.
    XmlDocument document;
    TextureLibrary library;
    KtEffect owner{"particles"};
    ParticleSystemRegistry registry;
    Kesto::MemoryImage screen;
    std::vector<ParticleSystem*> systems;
    KtImageHandle texture;
};

void ParticleFrameOurs(benchmark::State& state)
{
    ParticleScene scene;
    // The target is not cleared between frames here or in the pixman variant, so the time covers
    // only the update and the drawing.
    Kesto::Graphics g(&scene.screen);
    for (auto _ : state) {
        scene.registry.UpdateOwner(&scene.owner, kStep);
        for (ParticleSystem* system : scene.systems)
            system->Render(g);
    }
    // The count after the last frame, not an average over the run.
    state.counters["particles"] = double(scene.Count());
}
BENCHMARK(ParticleFrameOurs)->Name("ParticleFrame/ours");

void ParticleFramePixman(benchmark::State& state)
{
    ParticleScene scene;
    Kesto::MemoryImage* sprite = scene.texture.GetImage();
    // pixman uses these pixels in place without copying them, so the scene must outlive both
    // images.
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, sprite->GetPixels(), kSprite * 4);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_t* screen =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, scene.screen.GetPixels(), kScreenW * 4);
    for (auto _ : state) {
        scene.registry.UpdateOwner(&scene.owner, kStep);
        for (ParticleSystem* system : scene.systems) {
            for (const Particle* particle : system->GetParticles()) {
                const int w = int(float(kSprite) * particle->size);
                const int h = int(float(kSprite) * particle->size);
                // A size below 1/16 truncates to 0 pixels; skipping it also avoids dividing by
                // zero in the scale below.
                if (w <= 0 || h <= 0)
                    continue;
                pixman_transform_t transform;
                // A pixman transform maps destination to source, so the factor is inverted:
                // drawing 8 pixels wide takes 16 / 8 = 2 source pixels per step.
                pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kSprite) / w),
                                            pixman_double_to_fixed(double(kSprite) / h));
                pixman_image_set_transform(source, &transform);
                const Kesto::ColorRgba& c = particle->color;
                // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535. Without
                // component alpha only the mask's alpha acts, which is enough because the keys are
                // all white.
                const pixman_color_t color{uint16_t(c.mRed * 257), uint16_t(c.mGreen * 257),
                                           uint16_t(c.mBlue * 257), uint16_t(c.mAlpha * 257)};
                pixman_image_t* mask = pixman_image_create_solid_fill(&color);
                // Centres the sprite on the particle: x = 400 with w = 19 gives 390.5, truncated
                // to 390.
                pixman_image_composite32(PIXMAN_OP_OVER, source, mask, screen, 0, 0, 0, 0,
                                         int(particle->x - 0.5 * w), int(particle->y - 0.5 * h), w, h);
                pixman_image_unref(mask);
            }
        }
    }
    pixman_image_unref(screen);
    pixman_image_unref(source);
    state.counters["particles"] = double(scene.Count());
}
BENCHMARK(ParticleFramePixman)->Name("ParticleFrame/pixman");

} // namespace
