/*
 * Checks how a particle system emits, ages, colours, moves, draws and removes its particles, and
 * how a registry steps and deletes systems by their owning effect. Tests take a parameter block
 * from Block, change the fields under test, build a system on it, then call Start and Update. An
 * Update adds its seconds to an accumulator, from which each new particle takes 1/rate, up to a
 * capacity of rate times lifetime. Expected counts, ages and positions are worked out by hand from
 * that. Emission draws from the game's shared random generator, so the fixture seeds it before
 * each test.
 */
#include "game/effects/ParticleSystem.h"

#include "EffectTestSupport.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameRandom.h"
#include "tests/game/shell/textures/TextureTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace EffectTest;

namespace {

// Differs from kWhite in alpha alone, so a blend between the two shows up in one channel.
const Kesto::ColorRgba kWhiteAlpha1(255, 255, 255, 1);
const Kesto::ColorRgba kWhite(255, 255, 255, 255);

// Rates and lifetimes are powers of two (or sums of them), so every age is exact.
ParticleSystemParams Block(float rate, float lifetime)
{
    ParticleSystemParams block;
    block.rate = rate;
    block.lifetime = lifetime;
    // Without speed a particle stays where it was emitted; tests of movement set their own speed.
    block.speed = 0.0f;
    block.startSize = 1.0f;
    block.endSize = 1.0f;
    block.speedDecayTime = 1.0f;
    return block;
}

// Fills the keys from index 0 in the order given and sets keyCount to match. The list must be in
// rising age order and fit in block.keys, as neither is checked here.
void SetKeys(ParticleSystemParams& block, std::initializer_list<ParticleColorKey> keys)
{
    block.keyCount = int(keys.size());
    int i = 0;
    for (const ParticleColorKey& key : keys)
        block.keys[i++] = key;
}

class ParticleSystemTest : public ::testing::Test
{
protected:
    // The generator is shared by the whole program, so without this a test's particles would
    // depend on which tests ran before it.
    void SetUp() override { SeedGameRandom(1); }
};

} // namespace

TEST_F(ParticleSystemTest, CapacityAndBirthAges)
{
    ParticleSystemParams block = Block(30.0f, 1.0f);
    ParticleSystem stars(&block, nullptr);
    EXPECT_EQ(stars.GetParams().capacity, 30);
    // One block more than the capacity of 30 * 1.
    EXPECT_EQ(stars.GetPool()->GetBlockCount(), 31);

    block = Block(4.0f, 1.0f);
    ParticleSystem system(&block, nullptr);
    system.Start();
    system.Update(0.75f);
    ASSERT_EQ(system.GetParticles().size(), 3u);
    // Made in one pass: ages 0, 1/rate, 2/rate in the order made.
    EXPECT_EQ(system.GetParticles()[0]->age, 0.0f);
    EXPECT_EQ(system.GetParticles()[1]->age, 0.25f);
    EXPECT_EQ(system.GetParticles()[2]->age, 0.5f);
    // 0.75 s at 4 per second pays for exactly three particles of 0.25 s each, so nothing is left
    // over.
    EXPECT_EQ(system.GetAccumulator(), 0.0f);
}

TEST_F(ParticleSystemTest, FullSystemKeepsItsAccumulator)
{
    ParticleSystemParams block = Block(4.0f, 1.0f);
    ParticleSystem system(&block, nullptr);
    system.Start();
    system.Update(2.0f);
    // Two seconds would pay for 8 particles, but the capacity is 4 * 1 = 4. Those four take 1 s
    // and the other second stays in the accumulator.
    EXPECT_EQ(system.GetParticles().size(), 4u);
    EXPECT_EQ(system.GetAccumulator(), 1.0f);
    EXPECT_EQ(system.GetPool()->GetOverflowCount(), 0);
    // The first particle (age 0 + 0.25 now) is not yet dead; after a second all die and the
    // gathered time comes out as a burst of new ones.
    system.Update(0.25f);
    // The ages are now 0.25, 0.5, 0.75 and 1. A particle exactly at its lifetime still lives, so
    // no place is free and the 0.25 s is only added to the accumulator.
    EXPECT_EQ(system.GetParticles().size(), 4u);
    EXPECT_EQ(system.GetAccumulator(), 1.25f);
    system.Update(1.0f);
    EXPECT_EQ(system.GetParticles().size(), 4u);
    // The old four reached ages 1.25 to 2 and went back to the pool before emission, so their
    // replacements fit in the same Update.
    EXPECT_EQ(system.GetPool()->GetInUse(), 4);
    // 1.25 + 1 gathered, less 4 * 0.25 for the new particles.
    EXPECT_EQ(system.GetAccumulator(), 1.25f);
}

TEST_F(ParticleSystemTest, KeysAreCheckedAndARefusedBlockDoesNothing)
{
    struct Case
    {
        std::vector<ParticleColorKey> keys;
        float rate;
        // Null means the block must be accepted.
        const char* error;
    };
    const Case cases[] = {
        {{{0.0f, kWhite}}, 4.0f, "ERROR: [PS: ] age color count less than 2 !.."},
        {{{0.125f, kWhite}, {1.5f, kWhite}}, 4.0f, "ERROR: [PS: ] first color age must be equal to 0!.."},
        {{{0.0f, kWhite}, {1.0f, kWhite}}, 4.0f, "ERROR: [PS: ] last color age must be greater than 1!.."},
        {{{0.0f, kWhite}, {1.5f, kWhite}}, 0.0f, "ERROR: [PS: ] rate and lifetime must be greater than 0!.."},
        {{{0.0f, kWhite}, {1.5f, kWhite}}, 4.0f, nullptr},
        {{}, 4.0f, nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the lines compared below come from this case alone.
        LogCapture log;
        ParticleSystemParams block = Block(c.rate, 1.0f);
        block.keyCount = int(c.keys.size());
        std::copy(c.keys.begin(), c.keys.end(), block.keys);
        // Starts without a block, so a refused SetParams leaves the system with no pool, and Start
        // and Update must cope with that.
        ParticleSystem system(nullptr, nullptr);
        EXPECT_EQ(system.SetParams(&block), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(log.lines, std::vector<std::string>{c.error});
            EXPECT_EQ(system.GetPool(), nullptr);
        } else {
            EXPECT_TRUE(log.lines.empty());
        }
        system.Start();
        system.Update(1.0f);
        // An accepted block emits 1 s * 4 per second. The last case has no keys at all and is
        // accepted, unlike a single key.
        EXPECT_EQ(system.GetParticles().size(), c.error ? 0u : 4u) << (c.error ? c.error : "accepted");
    }
}

TEST_F(ParticleSystemTest, ColourFollowsTheAgeKeys)
{
    ParticleSystemParams block = Block(16.0f, 1.0f);
    // The last key lies just past 1 because a last age of exactly 1 is refused.
    SetKeys(block, {{0.0f, kWhiteAlpha1}, {0.125f, kWhite}, {1.01f, kWhiteAlpha1}});
    ParticleSystem system(&block, nullptr);
    system.Start();
    system.Update(0.0625f);
    // Keeps the next Update from emitting, so it only ages the one particle, from 0 to 0.0625.
    system.Stop();
    ASSERT_EQ(system.GetParticles().size(), 1u);
    system.Update(0.0625f);
    // m = 1/16, halfway from alpha 1 to 255: trunc(1 + 254 * 0.5).
    EXPECT_EQ(system.GetParticles()[0]->color, Kesto::ColorRgba(255, 255, 255, 128));

    ParticleSystemParams plain = Block(16.0f, 1.0f);
    ParticleSystem white(&plain, nullptr);
    white.Start();
    white.Update(0.0625f);
    white.Update(0.0625f);
    EXPECT_EQ(white.GetParticles()[0]->color, kWhite);
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutClearRemovesThem)
{
    ParticleSystemParams block = Block(4.0f, 1.0f);
    block.speed = 8.0f;
    ParticleSystem system(&block, nullptr);
    system.Start();
    system.Update(0.5f);
    ASSERT_EQ(system.GetParticles().size(), 2u);
    system.Stop();
    EXPECT_FALSE(system.IsStarted());
    const float age = system.GetParticles()[0]->age;
    system.Update(0.25f);
    EXPECT_EQ(system.GetParticles().size(), 2u);
    // Stop ends emission only: the particles keep ageing, here to 0.25 and 0.5, well within their
    // lifetime of 1.
    EXPECT_EQ(system.GetParticles()[0]->age, age + 0.25f);
    system.ClearParticles();
    EXPECT_TRUE(system.GetParticles().empty());
    // Clearing must also hand the blocks back to the pool, not just empty the list.
    EXPECT_EQ(system.GetPool()->GetInUse(), 0);
}

TEST_F(ParticleSystemTest, AngleZeroPointsDownAndOneEightyUp)
{
    struct Case
    {
        float angle;
        // Screen y grows downward, so a positive dy is a move down. At 90 degrees the move is to
        // the left, checked through x below.
        double dy;
    };
    for (const Case c : {Case{0.0f, 4.0}, Case{180.0f, -4.0}, Case{90.0f, 0.0}}) {
        ParticleSystemParams block = Block(4.0f, 2.0f);
        block.speed = 32.0f;
        block.speedDecayTime = 0.5f;
        block.emitterX = 100.75f;
        block.emitterY = 50.0f;
        block.angle = c.angle;
        ParticleSystem system(&block, nullptr);
        system.Start();
        system.Update(0.25f);
        system.Stop();
        ASSERT_EQ(system.GetParticles().size(), 1u);
        // Refers to the particle itself, not its list entry. With a lifetime of 2 it is still
        // alive after the second Update.
        const Particle& particle = *system.GetParticles()[0];
        EXPECT_EQ(particle.x, 100.0) << "the emitter position is truncated";
        system.Update(0.25f);
        // Remaining decay 0.25 of 0.5: half the speed, for a quarter second.
        EXPECT_NEAR(particle.y - 50.0, c.dy, 1e-5) << c.angle;
        EXPECT_NEAR(particle.x - 100.0, c.angle == 90.0f ? -4.0 : 0.0, 1e-5) << c.angle;
    }
}

TEST_F(ParticleSystemTest, HalfDiscEmitsOnlyBelowTheEmitter)
{
    ParticleSystemParams block = Block(64.0f, 4.0f);
    block.shape = ParticleSystemParams::kHalfDisc;
    block.radius = 20.0f;
    block.emitterY = 100.0f;
    ParticleSystem system(&block, nullptr);
    system.Start();
    system.Update(1.0f);
    // Speed is 0, so the positions checked below are still those of emission.
    ASSERT_EQ(system.GetParticles().size(), 64u);
    for (const Particle* particle : system.GetParticles())
        EXPECT_GE(particle->y, 100.0);
}

// Particles draw from the game's one generator (every shape, every jitter): its seed alone fixes
// them, a draw of game logic before them moves them, and their draws move the game's sequence on.
TEST_F(ParticleSystemTest, EmissionDrawsFromTheGameGenerator)
{
    auto emit = [](int shape, float seconds) {
        ParticleSystemParams block = Block(64.0f, 4.0f);
        block.shape = shape;
        block.radius = 20.0f;
        block.rectWidth = 30.0f;
        block.rectHeight = 10.0f;
        block.spread = 90.0f;
        block.jitterRatio = 0.5f;
        block.jitterFlags = ParticleSystemParams::kJitterStartSize | ParticleSystemParams::kJitterEndSize |
                            ParticleSystemParams::kJitterSpeed | ParticleSystemParams::kJitterLifetime;
        ParticleSystem system(&block, nullptr);
        system.Start();
        system.Update(seconds);
        // Adds position, direction and lifetime into one number per particle, so a change in a
        // draw behind any of them shows. For a point shape the position alone would not vary.
        std::vector<double> xs;
        for (const Particle* particle : system.GetParticles())
            xs.push_back(particle->x + particle->directionX + particle->lifetime);
        return xs;
    };
    SeedGameRandom(5);
    // The first draw after seed 5. Getting it again after an emission would mean the particles had
    // left the sequence untouched.
    const int fresh = NextGameRandom();
    for (int shape :
         {ParticleSystemParams::kPoint, ParticleSystemParams::kRectangle, ParticleSystemParams::kHalfDisc}) {
        SCOPED_TRACE(testing::Message() << "shape " << shape);
        SeedGameRandom(5);
        const std::vector<double> first = emit(shape, 1.0f);
        ASSERT_EQ(first.size(), 64u);
        EXPECT_NE(NextGameRandom(), fresh) << "the particles' draws stepped the game's sequence";
        SeedGameRandom(5);
        EXPECT_EQ(emit(shape, 1.0f), first) << "the same seed gives the same particles";
        SeedGameRandom(5);
        // Drops one draw, so the emission starts one place later in the same sequence.
        NextGameRandom();
        EXPECT_NE(emit(shape, 1.0f), first) << "a game draw before them moves them";
    }
}

TEST_F(ParticleSystemTest, RendersEachParticleColourisedAroundItsPosition)
{
    TextureTest::CountingLibrary textures({"spark"}, 2, 2, 0xFFFF0000);
    ParticleSystemParams block = Block(4.0f, 1.0f);
    std::strcpy(block.textureId, "spark");
    block.emitterX = 10.0f;
    block.emitterY = 10.0f;
    block.startSize = 2.0f;
    block.endSize = 2.0f;
    ParticleSystem system(&block, &textures.library);
    system.Start();
    system.Update(0.25f);
    // A step of 0 ages nothing and, with the accumulator at 0, emits nothing, so there is still
    // one particle.
    system.Update(0.0f);
    ASSERT_EQ(system.GetParticles().size(), 1u);
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    Kesto::Graphics g(&screen);
    system.Render(g);
    const auto pixel = [&screen](int x, int y) { return screen.GetPixels()[y * 32 + x]; };
    // A 4 x 4 square centred on (10, 10): (8, 8) to (11, 11), red times opaque white.
    // Opaque red over the empty screen (the blend may leave red one short of 255).
    const auto isRed = [](uint32_t p) {
        // Alpha must be 255 and green and blue 0, while red may be 254 or 255.
        return (p & 0xFF00FFFFu) == 0xFF000000u && (p >> 16 & 0xFF) >= 0xFE;
    };
    EXPECT_TRUE(isRed(pixel(8, 8)));
    EXPECT_TRUE(isRed(pixel(11, 11)));
    // This pixel and the next lie just outside the left and right edges of the square, so they
    // show its exact width.
    EXPECT_EQ(pixel(7, 8), 0u);
    EXPECT_EQ(pixel(12, 11), 0u);
    // Render must not leave colourising switched on for whatever is drawn next with the same
    // Graphics.
    EXPECT_FALSE(g.GetColorizeImages());

    // An unknown texture id draws nothing.
    std::strcpy(block.textureId, "nosuch");
    ParticleSystem unknown(&block, &textures.library);
    unknown.Start();
    unknown.Update(0.25f);
    Kesto::MemoryImage other;
    other.Create(32, 32);
    Kesto::Graphics g2(&other);
    unknown.Render(g2);
    // The centre of where the one live particle would have been drawn.
    EXPECT_EQ(other.GetPixels()[10 * 32 + 10], 0u);
}

TEST_F(ParticleSystemTest, RegistryUpdatesByOwnerAndDeletesWithTheEffect)
{
    // Declared before the effects so that it is destroyed after them, as an effect's end removes
    // its systems from the registry.
    ParticleSystemRegistry registry;
    auto first = std::make_unique<KtEffect>("first");
    KtEffect second("second");
    ParticleSystemParams block = Block(4.0f, 1.0f);
    ParticleSystem* a = registry.Create(&block, first.get(), nullptr);
    ParticleSystem* b = registry.Create(&block, &second, nullptr);
    a->Start();
    b->Start();
    registry.UpdateOwner(first.get(), 0.5f);
    EXPECT_EQ(a->GetParticles().size(), 2u);
    EXPECT_TRUE(b->GetParticles().empty());
    registry.ClearAllParticles();
    EXPECT_TRUE(a->GetParticles().empty());
    // Clearing through the registry also stops the systems.
    EXPECT_FALSE(a->IsStarted());

    // Deletes the system behind a as well, so that pointer must not be used from here on.
    first.reset();
    EXPECT_EQ(registry.Size(), 1u);
    EXPECT_EQ(registry.CountOf(&second), 1u);
    registry.DeleteAll();
    EXPECT_EQ(registry.Size(), 0u);
}
