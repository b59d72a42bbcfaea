// The recording library stands in for the SDL2_mixer one in every sound and music test, so
// both must agree on what a channel's status is after any sequence of calls.

#include "game/shell/RecordingSoundLibrary.h"
#include "platform/sound/SdlSoundLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One call applied to both libraries; handles are compared by the order they were issued in.
struct Mirror
{
    // Borrowed: both libraries outlive the mirrors, which are made anew for each seed.
    SoundLibrary& library;
    std::vector<int> samples;
    // Refused plays are stored as well, as 0, so the same position means the same play in both
    // mirrors.
    std::vector<int> channels;
};

TEST(SoundLibraryAgreement, RecordingAndSdlLibrariesAgreeOnChannelStatus)
{
    auto sdl = Kesto::Platform::CreateSdlSoundLibrary();
    ASSERT_GT(sdl->GetNumDevice(), 0) << "run with SDL_AUDIODRIVER=dummy";
    RecordingSoundLibrary recording;
    SoundDeviceSettings settings;
    // Both libraries get the same channel count, since they must also run out of channels at the
    // same play; up to 60 plays per seed against 24 channels make that possible.
    settings.channels = 24;
    ASSERT_GE(sdl->Init(settings), 0);
    ASSERT_GE(recording.Init(settings), 0);
    std::string wav = std::string(KESTO_TEST_FIXTURES) + "/sound/tone.wav";

    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 random(seed);
        Mirror mirrors[] = {{*sdl, {}, {}}, {recording, {}, {}}};
        for (Mirror& mirror : mirrors)
            for (int i = 0; i < 3; ++i)
                mirror.samples.push_back(mirror.library.SampleLoadFile(wav, 0, nullptr));

        for (int step = 0; step < 300; ++step) {
            // The four random values are drawn before the loop over the mirrors, so both libraries
            // get the same call and every step uses up the same number of draws, whatever the
            // operation.
            int operation = static_cast<int>(random() % 9);
            std::size_t sampleIndex = random() % 3;
            std::size_t channelPick = random();
            bool on = random() % 2 == 0;
            for (Mirror& mirror : mirrors) {
                SoundLibrary& library = mirror.library;
                int sample = mirror.samples[sampleIndex];
                // The pick is reduced to a position, not a handle: 7 with three handles stored
                // takes position 1 in both mirrors. Before the first play, channel 0 is used, a
                // value no successful play returns.
                int channel =
                    mirror.channels.empty() ? 0 : mirror.channels[channelPick % mirror.channels.size()];
                switch (operation) {
                // Two of the nine operations play: 0 always starts the channel at once, 1 leaves
                // it held when on is false.
                case 0:
                case 1:
                    // Looped, so nothing ends on its own while the test runs.
                    if (mirror.channels.size() < 60)
                        mirror.channels.push_back(
                            library.SamplePlayEx(sample, true, 1, on || operation == 0, 0, 100, 44100, 50));
                    break;
                case 2:
                    library.ChannelStop(channel);
                    break;
                case 3:
                    library.ChannelPause(channel, on);
                    break;
                case 4:
                    library.ChannelStart(channel);
                    break;
                case 5:
                    library.SamplePause(sample, on);
                    break;
                case 6:
                    library.SampleStop(sample);
                    break;
                case 7:
                    library.Pause(on);
                    break;
                case 8:
                    // Unloading is kept rare, possible only at steps 0, 50, 100, 150, 200 and 250,
                    // so that samples last long enough to be played. The id stays in the list, so
                    // later steps also try an unloaded sample.
                    if (step % 50 == 0)
                        library.SampleUnload(sample);
                    break;
                }
            }
            ASSERT_EQ(mirrors[0].channels.size(), mirrors[1].channels.size());
            for (std::size_t i = 0; i < mirrors[0].channels.size(); ++i) {
                // The handle values may differ between the libraries; only whether the play
                // succeeded must match.
                ASSERT_EQ(mirrors[0].channels[i] > 0, mirrors[1].channels[i] > 0)
                    << "seed " << seed << " step " << step << " channel " << i;
                // Every handle issued under this seed is compared after every step, including
                // those of stopped channels, so a call that wrongly touches another channel shows
                // up at once.
                ASSERT_EQ(sdl->ChannelStatus(mirrors[0].channels[i]),
                          recording.ChannelStatus(mirrors[1].channels[i]))
                    << "seed " << seed << " step " << step << " operation " << operation << " channel " << i;
            }
        }
        // The libraries live on into the next seed, so the global pause is lifted, the channels
        // are stopped and the samples unloaded to give it a clean start.
        for (Mirror& mirror : mirrors) {
            mirror.library.Pause(false);
            mirror.library.Stop();
            for (int sample : mirror.samples)
                mirror.library.SampleUnload(sample);
        }
    }
}

TEST(SoundLibraryAgreement, BothRefuseAPlayWhileEveryChannelIsBusy)
{
    auto sdl = Kesto::Platform::CreateSdlSoundLibrary();
    ASSERT_GT(sdl->GetNumDevice(), 0) << "run with SDL_AUDIODRIVER=dummy";
    RecordingSoundLibrary recording;
    SoundDeviceSettings settings;
    settings.channels = 4;
    std::string wav = std::string(KESTO_TEST_FIXTURES) + "/sound/tone.wav";
    // The casts give both entries the one type a braced list needs in a range loop.
    for (SoundLibrary* library :
         {static_cast<SoundLibrary*>(sdl.get()), static_cast<SoundLibrary*>(&recording)}) {
        ASSERT_GE(library->Init(settings), 0);
        int sample = library->SampleLoadFile(wav, 0, nullptr);
        std::vector<int> channels;
        for (int i = 0; i < 4; ++i)
            channels.push_back(library->SamplePlayEx(sample, true, 1, true, 0, 100, 44100, 50));
        for (int channel : channels)
            EXPECT_GT(channel, 0);
        // The four looped plays hold all four channels, so the fifth returns 0 and takes none of
        // them over.
        EXPECT_EQ(library->SamplePlayEx(sample, true, 1, true, 0, 100, 44100, 50), 0);
        library->ChannelStop(channels[2]);
        EXPECT_GT(library->SamplePlayEx(sample, true, 1, true, 0, 100, 44100, 50), 0)
            << "a stopped channel is free";
        library->Free();
    }
}

} // namespace
