// The SDL2_mixer music backend on SDL's dummy audio driver: a generated WAV sample and a
// generated four-channel module load and play; the device is shared and counted.
#include "platform/sound/MixerDevice.h"
#include "platform/sound/MusicBackend.h"
#include "platform/sound/SdlSoundLibrary.h"
#include "platform/sound/WaveFile.h"

#include <SDL_mixer.h>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace Kesto::Platform;

// A short 16-bit stereo tone at 22050 Hz.
std::vector<uint8_t> ToneWave(int frames)
{
    std::vector<uint8_t> bytes = MakeWaveHeader(SampleFormat{22050, 2, 16}, uint32_t(frames * 4));
    for (int i = 0; i < frames; ++i) {
        const int16_t value = int16_t(8000 * std::sin(i * 0.2));
        for (int channel = 0; channel < 2; ++channel) {
            bytes.push_back(uint8_t(value & 0xFF));
            bytes.push_back(uint8_t((value >> 8) & 0xFF));
        }
    }
    return bytes;
}

// The smallest ProTracker module: one 32-byte sample, one pattern whose first row plays it.
std::vector<uint8_t> TinyModule()
{
    std::vector<uint8_t> bytes(1084, 0);
    std::memcpy(bytes.data(), "tiny", 4);
    uint8_t* sample = bytes.data() + 20;
    std::memcpy(sample, "square", 6);
    sample[22] = 0;
    sample[23] = 16; // length in words
    sample[25] = 64; // volume
    sample[29] = 1;  // repeat length in words
    bytes[950] = 1;  // song length
    bytes[951] = 127;
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Sample 1, period 428, no effect, in channel 0 of row 0.
    pattern[0] = 0x01;
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 32; ++i)
        bytes.push_back(i < 16 ? 0x40 : 0xC0);
    return bytes;
}

TEST(SdlMusicBackend, SamplesModulesAndTheSharedDevice)
{
    std::unique_ptr<MusicBackend> backend = CreateSdlMusicBackend();
    if (!backend->IsOpen())
        GTEST_SKIP() << "no audio device, not even SDL's dummy driver";
    EXPECT_EQ(MixerDeviceUsers(), 1);
    EXPECT_EQ(MusicChannelCount(), kMusicChannels);
    EXPECT_EQ(Mix_AllocateChannels(-1), MusicChannelBase() + MusicChannelCount());

    const int sample = backend->LoadSample(ToneWave(4000));
    ASSERT_NE(sample, 0);
    SampleFormat format;
    const std::vector<uint8_t>* data = nullptr;
    ASSERT_TRUE(backend->GetSampleData(sample, &format, &data));
    EXPECT_EQ(format.bits, 16);
    EXPECT_EQ(format.channels, 2);
    EXPECT_GT(data->size(), 0u);
    EXPECT_EQ(data->size() % 4, 0u);
    EXPECT_EQ(backend->LoadSample({1, 2, 3, 4}), 0);

    // Song ids are not channel numbers: a large one plays on a music channel.
    backend->SetSampleVolume(5000, 50);
    backend->PlaySample(5000, sample, true);
    EXPECT_TRUE(backend->IsSamplePlaying(5000));
    backend->SetSamplePaused(5000, true);
    backend->SetSamplePaused(5000, false);
    backend->StopSample(5000);
    EXPECT_FALSE(backend->IsSamplePlaying(5000));

    // A joined sample plays its intro, then its loop part.
    std::vector<uint8_t> joinedData(*data);
    joinedData.insert(joinedData.end(), data->begin(), data->end());
    const int joined = backend->CreateSample(format, joinedData, int(data->size() / 4));
    ASSERT_NE(joined, 0);
    backend->PlaySample(7, joined, true);
    backend->Update();
    EXPECT_TRUE(backend->IsSamplePlaying(7));
    // Freeing a playing sample stops it first.
    backend->FreeSample(joined);
    EXPECT_FALSE(backend->IsSamplePlaying(7));

    EXPECT_EQ(backend->LoadModule(ToneWave(100)), 0) << "a WAV file is no module";
    const int first = backend->LoadModule(TinyModule());
    if (first == 0) {
        GTEST_SKIP() << "this SDL2_mixer has no tracker-module decoder: " << Mix_GetError();
    }
    const int second = backend->LoadModule(TinyModule());
    ASSERT_NE(second, 0);
    backend->SetModuleVolume(first, 80);
    backend->PlayModule(first, true);
    backend->SetModuleOrder(first, 0);
    EXPECT_TRUE(backend->IsModulePlaying(first));
    EXPECT_EQ(Mix_VolumeMusic(-1), MusicVolumeToMixer(80));
    // One module at a time: the second takes over.
    backend->PlayModule(second, false);
    EXPECT_FALSE(backend->IsModulePlaying(first));
    EXPECT_TRUE(backend->IsModulePlaying(second));
    backend->SetModulePaused(second, true);
    backend->SetModulePaused(second, false);
    backend->FreeModule(second);
    EXPECT_FALSE(backend->IsModulePlaying(second));

    // A second user keeps the device open after the backend has gone.
    ASSERT_TRUE(AcquireMixerDevice());
    EXPECT_EQ(MixerDeviceUsers(), 2);
    backend.reset();
    EXPECT_EQ(MixerDeviceUsers(), 1);
    ReleaseMixerDevice();
    EXPECT_EQ(MixerDeviceUsers(), 0);
}

TEST(SdlMusicBackend, SharesTheDeviceWithTheSoundLibrary)
{
    std::unique_ptr<SoundLibrary> sounds = CreateSdlSoundLibrary();
    SoundDeviceSettings settings;
    settings.channels = 4;
    if (sounds->Init(settings) < 0)
        GTEST_SKIP() << "no audio device, not even SDL's dummy driver";
    EXPECT_EQ(MixerDeviceUsers(), 1);
    std::unique_ptr<MusicBackend> music = CreateSdlMusicBackend();
    ASSERT_TRUE(music->IsOpen());
    EXPECT_EQ(MixerDeviceUsers(), 2);
    // The music's channels lie after the sound library's.
    EXPECT_EQ(MusicChannelBase(), 4);
    EXPECT_EQ(Mix_AllocateChannels(-1), 4 + kMusicChannels);

    const int sample = music->LoadSample(ToneWave(200000));
    ASSERT_NE(sample, 0);
    music->PlaySample(0, sample, true);
    // Stopping and freeing the sound library leaves the music playing on the open device.
    sounds->Stop();
    EXPECT_TRUE(music->IsSamplePlaying(0));
    sounds->Free();
    EXPECT_EQ(MixerDeviceUsers(), 1);
    EXPECT_TRUE(music->IsSamplePlaying(0));
    music.reset();
    EXPECT_EQ(MixerDeviceUsers(), 0);
}

TEST(SdlMusicBackend, VolumesMapOntoTheMixerRange)
{
    const int cases[][2] = {{-5, 0}, {0, 0}, {1, 1}, {50, 64}, {99, 126}, {100, 128}, {250, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(MusicVolumeToMixer(c[0]), c[1]) << c[0];
}

} // namespace
