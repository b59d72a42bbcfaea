// The music backend over SDL2_mixer. Modules are Mix_Music objects over their file's bytes;
// samples are chunks decoded into the device's format, played on mixer channels reserved for
// music (a song id is mapped onto one of them when it first plays). A looping sample with an
// intro plays whole once, then its loop part (a chunk over the same bytes) repeats: the switch
// is made by Update, once per update of the application.

#include "platform/sound/MixerDevice.h"
#include "platform/sound/MusicBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <map>
#include <vector>

namespace Kesto::Platform {

// Multiplying before dividing keeps the integer result precise, and it rounds down: 85 gives 85 *
// 128 / 100 = 108. Values outside 0 to 100 are clamped first.
int MusicVolumeToMixer(int volume)
{
    return std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100;
}

namespace {

// Holds one user of the mixer device, taken in the constructor and given back in the destructor if
// taking it worked. Modules go through the mixer's single music channel, tracked by
// mPlayingModule; sample songs go through numbered channels, tracked by mChannels.
class SdlMusicBackend final : public MusicBackend
{
public:
    SdlMusicBackend() : mOpen(AcquireMixerDevice()) {}

    ~SdlMusicBackend() override
    {
        if (!mOpen)
            return;
        // Playback ends before the chunks are freed, and the chunks are freed before the device
        // can close. The music channel count drops to 0 ahead of the release, so a sound library
        // still using the device keeps a mixer with just its own channels.
        for (auto& [songId, channel] : mChannels)
            Mix_HaltChannel(channel.channel);
        mChannels.clear();
        while (!mModules.empty())
            FreeModule(mModules.begin()->first);
        while (!mSamples.empty())
            FreeSample(mSamples.begin()->first);
        SetMusicChannelCount(0);
        ReleaseMixerDevice();
    }

    bool IsOpen() const override { return mOpen; }

    int LoadModule(std::vector<uint8_t> bytes) override
    {
        if (!mOpen || bytes.empty())
            return 0;
        Module module;
        // The stream reads these bytes in place. Behind the unique_ptr they keep their address
        // when the Module moves into the map.
        module.bytes = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
        SDL_RWops* rw = SDL_RWFromConstMem(module.bytes->data(), int(module.bytes->size()));
        if (!rw)
            return 0;
        module.music = Mix_LoadMUS_RW(rw, 1);
        if (!module.music)
            return 0;
        // Only tracker modules count: other music files are not songs of this interface.
        const Mix_MusicType type = Mix_GetMusicType(module.music);
        if (type != MUS_MOD && type != MUS_MODPLUG_UNUSED) {
            Mix_FreeMusic(module.music);
            return 0;
        }
        const int handle = mNextHandle++;
        mModules[handle] = std::move(module);
        return handle;
    }

    void FreeModule(int module) override
    {
        auto it = mModules.find(module);
        if (it == mModules.end())
            return;
        // Mix_HaltMusic stops whatever music plays, so it is called only when that is this module.
        if (mPlayingModule == module) {
            Mix_HaltMusic();
            mPlayingModule = 0;
        }
        Mix_FreeMusic(it->second.music);
        mModules.erase(it);
    }

    void PlayModule(int module, bool loop) override
    {
        auto it = mModules.find(module);
        if (it == mModules.end())
            return;
        // One module plays at a time: this one takes the music channel from the one before.
        Mix_VolumeMusic(MusicVolumeToMixer(it->second.volume));
        // Mix_PlayMusic counts plays, so 1 is a single play and -1 repeats without end.
        // Mix_PlayChannel, used for samples, counts repeats instead: there a single play is 0.
        if (Mix_PlayMusic(it->second.music, loop ? -1 : 1) == 0)
            mPlayingModule = module;
    }

    void StopModule(int module) override
    {
        if (module != 0 && mPlayingModule == module) {
            Mix_HaltMusic();
            mPlayingModule = 0;
        }
    }

    void SetModulePaused(int module, bool paused) override
    {
        if (module == 0 || mPlayingModule != module)
            return;
        if (paused)
            Mix_PauseMusic();
        else
            Mix_ResumeMusic();
    }

    void SetModuleOrder(int module, int order) override
    {
        // For tracker modules the mixer reads the position as a pattern order, not as seconds. A
        // module that is not the current one has no position to move.
        if (module != 0 && mPlayingModule == module && order >= 0)
            Mix_SetMusicPosition(double(order));
    }

    void SetModuleVolume(int module, int volume) override
    {
        auto it = mModules.find(module);
        if (it == mModules.end())
            return;
        // The mixer has one music volume for whatever plays. A module that is not playing only has
        // its value stored, and PlayModule applies it at the start.
        it->second.volume = volume;
        if (mPlayingModule == module)
            Mix_VolumeMusic(MusicVolumeToMixer(volume));
    }

    bool IsModulePlaying(int module) override
    {
        // A module played once ends without mPlayingModule being cleared, so the mixer is asked as
        // well.
        return module != 0 && mPlayingModule == module && Mix_PlayingMusic() != 0;
    }

    int LoadSample(const std::vector<uint8_t>& bytes) override
    {
        if (!mOpen || bytes.empty())
            return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        if (!rw)
            return 0;
        // Closed here: this mixer leaves the stream open when it does not know the format.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
        if (!chunk)
            return 0;
        Sample sample;
        // Mix_LoadWAV_RW has already converted the sound, so the device's format describes the
        // chunk's bytes. They are copied into a vector of this class, which GetSampleData can hand
        // out, and the mixer's own chunk is freed.
        sample.format = DeviceFormat();
        sample.data.assign(chunk->abuf, chunk->abuf + chunk->alen);
        Mix_FreeChunk(chunk);
        return AddSample(std::move(sample), 0);
    }

    int CreateSample(const SampleFormat& format, std::vector<uint8_t> data, int loopStartFrame) override
    {
        // Chunks play in the device's format only.
        if (!mOpen || !(format == DeviceFormat()) || data.size() % size_t(format.BytesPerFrame()) != 0)
            return 0;
        Sample sample;
        sample.format = format;
        sample.data = std::move(data);
        // The loop start is brought into 0 to frames: with 1000 frames, -5 becomes 0 and 1500
        // becomes 1000. At either end AddSample makes no loop part, so a looping play repeats the
        // whole sample.
        const size_t frames = sample.data.size() / size_t(format.BytesPerFrame());
        return AddSample(std::move(sample),
                         std::clamp<size_t>(size_t(std::max(loopStartFrame, 0)), 0, frames));
    }

    bool GetSampleData(int sample, SampleFormat* format, const std::vector<uint8_t>** data) override
    {
        // The pointer handed out stays good until FreeSample removes this sample, since map
        // elements do not move when others come or go.
        auto it = mSamples.find(sample);
        if (it == mSamples.end())
            return false;
        *format = it->second.format;
        *data = &it->second.data;
        return true;
    }

    void FreeSample(int sample) override
    {
        auto it = mSamples.find(sample);
        if (it == mSamples.end())
            return;
        // Freeing a chunk that still plays would let the mixer read freed memory.
        for (auto& [songId, channel] : mChannels)
            if (channel.sample == sample) {
                Mix_HaltChannel(channel.channel);
                channel.sample = 0;
            }
        // Chunks from Mix_QuickLoad_RAW do not own their bytes, so this frees only the chunk
        // objects. The bytes go with the erase, which therefore comes last.
        Mix_FreeChunk(it->second.whole);
        if (it->second.loopPart)
            Mix_FreeChunk(it->second.loopPart);
        mSamples.erase(it);
    }

    void PlaySample(int songId, int sample, bool loop) override
    {
        auto it = mSamples.find(sample);
        if (it == mSamples.end())
            return;
        // When every music channel is busy with another song, the play is dropped.
        Channel* channel = ChannelFor(songId);
        if (!channel)
            return;
        Sample& s = it->second;
        channel->sample = sample;
        channel->loop = loop;
        // With 1000 frames and a loop start of 250, a looping play runs frames 0 to 999 once
        // (repeat count 0), and Update then repeats 250 to 999. Without a loop part the whole
        // sample gets -1 and the mixer repeats it by itself.
        channel->inIntro = loop && s.loopPart != nullptr;
        Mix_Volume(channel->channel, MusicVolumeToMixer(channel->volume));
        Mix_PlayChannel(channel->channel, s.whole, loop && !channel->inIntro ? -1 : 0);
    }

    void StopSample(int songId) override
    {
        auto it = mChannels.find(songId);
        if (it == mChannels.end())
            return;
        // The entry stays in mChannels, so the song keeps its channel and volume for the next play
        // unless another song takes the channel over.
        Mix_HaltChannel(it->second.channel);
        it->second.sample = 0;
        it->second.inIntro = false;
    }

    void SetSamplePaused(int songId, bool paused) override
    {
        auto it = mChannels.find(songId);
        if (it == mChannels.end() || it->second.sample == 0)
            return;
        it->second.paused = paused;
        if (paused)
            Mix_Pause(it->second.channel);
        else
            Mix_Resume(it->second.channel);
    }

    void SetSampleVolume(int songId, int volume) override
    {
        // This claims a channel even before the first play, so a volume set early is there when
        // PlaySample reads it.
        Channel* channel = ChannelFor(songId);
        if (!channel)
            return;
        channel->volume = volume;
        Mix_Volume(channel->channel, MusicVolumeToMixer(volume));
    }

    bool IsSamplePlaying(int songId) override
    {
        auto it = mChannels.find(songId);
        return it != mChannels.end() && it->second.sample != 0 && Mix_Playing(it->second.channel) != 0;
    }

    void Update() override
    {
        for (auto& [songId, channel] : mChannels) {
            if (!channel.inIntro || channel.paused || Mix_Playing(channel.channel) != 0)
                continue;
            // Cleared before the loop part starts, so the switch is made once per play. If the
            // sample was freed during its intro, channel.sample is 0, the lookup finds nothing and
            // the channel stays silent.
            channel.inIntro = false;
            auto it = mSamples.find(channel.sample);
            if (it != mSamples.end() && it->second.loopPart)
                Mix_PlayChannel(channel.channel, it->second.loopPart, -1);
        }
    }

private:
    // There is no destructor to free the music: FreeModule must call Mix_FreeMusic before the
    // entry, and with it the bytes, is erased.
    struct Module
    {
        // Mix_Music reads its file while it plays: the bytes live as long as it does.
        std::unique_ptr<std::vector<uint8_t>> bytes;
        Mix_Music* music = nullptr;
        int volume = 100;
    };
    struct Sample
    {
        SampleFormat format;
        std::vector<uint8_t> data;
        // Chunks over data: the whole sample and, with a loop start, the part from there on.
        Mix_Chunk* whole = nullptr;
        Mix_Chunk* loopPart = nullptr;
    };
    // The state of one song id. sample is 0 when the song was stopped or its sample freed, and
    // volume is the caller's 0 to 100, converted only when handed to the mixer.
    struct Channel
    {
        int channel = 0;
        int sample = 0;
        int volume = 100;
        bool loop = false;
        bool inIntro = false;
        bool paused = false;
    };

    // Asks the mixer what it really opened, since another user may have chosen the frequency. The
    // low byte of an SDL audio format is its bit size, so AUDIO_S16SYS gives 16.
    static SampleFormat DeviceFormat()
    {
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        return SampleFormat{frequency, channels, int(SDL_AUDIO_BITSIZE(format))};
    }

    int AddSample(Sample sample, size_t loopStartFrame)
    {
        const int handle = mNextHandle++;
        // The chunks point into stored.data, so they are made only after the sample has reached
        // its final place, and the vector must not be resized while they exist.
        Sample& stored = mSamples[handle] = std::move(sample);
        const size_t frameBytes = size_t(stored.format.BytesPerFrame());
        stored.whole = Mix_QuickLoad_RAW(stored.data.data(), Uint32(stored.data.size()));
        // At 4 bytes a frame, 4000 bytes with a loop start of 250 give a loop part at byte 1000,
        // 3000 bytes long. A start of 1000 frames would be byte 4000, the end, and leaves loopPart
        // null.
        if (loopStartFrame > 0 && loopStartFrame * frameBytes < stored.data.size())
            stored.loopPart = Mix_QuickLoad_RAW(stored.data.data() + loopStartFrame * frameBytes,
                                                Uint32(stored.data.size() - loopStartFrame * frameBytes));
        if (!stored.whole) {
            mSamples.erase(handle);
            return 0;
        }
        return handle;
    }

    // The music channel of a song id: the one it had, a free one, or one whose song is silent.
    Channel* ChannelFor(int songId)
    {
        if (!mOpen)
            return nullptr;
        auto it = mChannels.find(songId);
        if (it != mChannels.end())
            return &it->second;
        // Music channels follow the sound library's: with 32 sound channels and 8 for music, the
        // loop tries 32 to 39 and takes the lowest that is unowned or silent.
        const int base = MusicChannelBase();
        const int count = MusicChannelCount();
        for (int index = 0; index < count; ++index) {
            const int number = base + index;
            auto owner = std::find_if(mChannels.begin(), mChannels.end(),
                                      [&](const auto& entry) { return entry.second.channel == number; });
            if (owner == mChannels.end()) {
                Channel& channel = mChannels[songId];
                channel.channel = number;
                return &channel;
            }
            if (Mix_Playing(number) == 0 && !owner->second.paused) {
                // The old song loses its entry along with its volume, and needs a channel anew at
                // its next play. The new song starts from the default volume of 100.
                mChannels.erase(owner);
                Channel& channel = mChannels[songId];
                channel.channel = number;
                return &channel;
            }
        }
        return nullptr;
    }

    bool mOpen;
    // Shared by modules and samples, so one number is never both. It starts at 1 because 0 means
    // failure.
    int mNextHandle = 1;
    // The module last started, or 0 after a stop or free.
    int mPlayingModule = 0;
    std::map<int, Module> mModules;
    std::map<int, Sample> mSamples;
    // Keyed by song id. ChannelFor keeps each mixer channel number with at most one song.
    std::map<int, Channel> mChannels;
};

} // namespace

std::unique_ptr<MusicBackend> CreateSdlMusicBackend()
{
    auto backend = std::make_unique<SdlMusicBackend>();
    // Channels are reserved only with an open device, matching the destructor, which gives them
    // back only in that case.
    if (backend->IsOpen())
        SetMusicChannelCount(kMusicChannels);
    return backend;
}

} // namespace Kesto::Platform
