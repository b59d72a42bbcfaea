/*
 * Plays sound effects on the first channels of the shared mixer device, reading files through the
 * game's callbacks when they are complete and from disk otherwise. Samples are decoded on load and
 * known by id; each play takes an idle channel and returns a handle made of channel index and
 * generation, which Find later checks so that an old handle cannot touch a newer play. Init must
 * come before loading or playing. Public methods that use state take mMutex, while the private
 * helpers expect it to be held, as the mutex cannot be locked twice by one thread.
 */
#include "platform/sound/SdlSoundLibrary.h"

#include "platform/sound/ChannelHandle.h"
#include "platform/sound/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace Kesto::Platform {
namespace {

// Rounds down after multiplying: 50 gives 64, 1 gives 1, and anything above 100 gives the full
// 128.
int ToMixVolume(int volume)
{
    return std::clamp(volume, 0, 100) * MIX_MAX_VOLUME / 100;
}

// An SDL stream over the game's file callbacks, so sound files come from the archives.
struct CallbackStream
{
    // Points at the library's own mFiles, so a stream must not outlive the library object.
    const SoundFileCallbacks* callbacks;
    void* file;
};

CallbackStream* StreamOf(SDL_RWops* rw)
{
    return static_cast<CallbackStream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence)
{
    CallbackStream* stream = StreamOf(rw);
    return stream->callbacks->seek(stream->file, offset, whence);
}

Sint64 StreamSize(SDL_RWops* rw)
{
    // The length is found by seeking to the end, so the position is saved first and restored
    // afterwards; otherwise the next read would start at the end.
    Sint64 position = StreamSeek(rw, 0, RW_SEEK_CUR);
    if (position < 0)
        return -1;
    Sint64 size = StreamSeek(rw, 0, RW_SEEK_END);
    StreamSeek(rw, position, RW_SEEK_SET);
    return size;
}

size_t StreamRead(SDL_RWops* rw, void* buffer, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    // Lowers count until size * count fits into size_t. The read callback works in bytes and SDL
    // expects whole items, so 10 bytes read with a size of 4 are reported as 2.
    if (count > std::numeric_limits<size_t>::max() / size)
        count = std::numeric_limits<size_t>::max() / size;
    CallbackStream* stream = StreamOf(rw);
    return stream->callbacks->read(stream->file, buffer, size * count) / size;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t)
{
    SDL_SetError("sound files are read-only");
    return 0;
}

// Releases the game's file, the stream record and the SDL object in that order; rw is invalid
// afterwards.
int StreamClose(SDL_RWops* rw)
{
    CallbackStream* stream = StreamOf(rw);
    stream->callbacks->close(stream->file);
    delete stream;
    SDL_FreeRW(rw);
    return 0;
}

class SdlSoundLibrary final : public SoundLibrary
{
public:
    // The audio subsystem started by GetNumDevice is a separate count from the one the mixer
    // device holds. SDL counts these inits, so each needs its own quit.
    ~SdlSoundLibrary() override
    {
        std::lock_guard lock(mMutex);
        CloseDevice();
        if (mAudioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int GetNumDevice() override
    {
        std::lock_guard lock(mMutex);
        // Listing devices needs only the audio subsystem, so this works before Init and opens no
        // mixer device.
        if (!StartAudio())
            return 0;
        // -1: the driver cannot list its devices but has a default one.
        int count = SDL_GetNumAudioDevices(0);
        return count < 0 ? 1 : count;
    }

    int Init(const SoundDeviceSettings& settings) override
    {
        std::lock_guard lock(mMutex);
        // A second Init reports success and leaves the current settings as they are; new ones take
        // effect only after Free.
        if (mOpen)
            return 0;
        // The device is shared with the music backend: the first user opens it.
        if (!AcquireMixerDevice(settings.sampleRate))
            return -1;
        // These channels are 0 to channels - 1 in the mixer, so an index into mSlots is also the
        // mixer's channel number. The two sizes must stay equal.
        int channels = std::clamp(settings.channels, 1, kMaxMixerChannels);
        SetSoundChannelCount(channels);
        mSlots.assign(static_cast<size_t>(channels), Slot{});
        mOpen = true;
        mPausedAll = false;
        return 0;
    }

    void SetSpeakerMode(int) override {}

    void SetFileCallbacks(const SoundFileCallbacks& callbacks) override
    {
        std::lock_guard lock(mMutex);
        mFiles = callbacks;
    }

    void Stop() override
    {
        std::lock_guard lock(mMutex);
        if (!mOpen)
            return;
        // Only this library's channels: the music's go on.
        for (size_t i = 0; i < mSlots.size(); ++i) {
            Mix_HaltChannel(static_cast<int>(i));
            mSlots[i].sample = 0;
        }
    }

    void Free() override
    {
        std::lock_guard lock(mMutex);
        CloseDevice();
    }

    void Pause(bool on) override
    {
        std::lock_guard lock(mMutex);
        // Kept as a flag of its own, so lifting the global pause does not wake channels that were
        // paused singly or through their sample.
        mPausedAll = on;
        for (size_t i = 0; i < mSlots.size(); ++i)
            if (mSlots[i].sample != 0)
                ApplyPause(static_cast<int>(i));
    }

    int SampleLoadFile(const std::string& path, int, const SampleDefaults* defaults) override
    {
        std::lock_guard lock(mMutex);
        if (!mOpen)
            return 0;
        SDL_RWops* rw = OpenFile(path);
        if (rw == nullptr)
            return 0;
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        if (chunk == nullptr)
            return 0;
        // Ids start at 1, which leaves 0 free to mean failure here and a stopped slot in
        // Slot::sample.
        int id = mNextSample++;
        mSamples[id] = Sample{chunk, defaults != nullptr ? *defaults : SampleDefaults{}};
        return id;
    }

    int SamplePlayEx(int sample, bool loop, int group, bool start, int, int volume, int, int pan) override
    {
        std::lock_guard lock(mMutex);
        auto found = mSamples.find(sample);
        if (!mOpen || found == mSamples.end())
            return 0;
        int index = FreeChannel();
        if (index < 0)
            return 0;
        // A channel that must not sound yet starts silent and is paused before it is heard.
        bool held = !start || mPausedAll;
        Mix_Volume(index, held ? 0 : ToMixVolume(volume));
        if (Mix_PlayChannel(index, found->second.chunk, loop ? -1 : 0) < 0)
            return 0;
        // The pause comes before the real volume is set: the mixer runs on its own thread and
        // could otherwise play a piece of the sound in between.
        if (held) {
            Mix_Pause(index);
            Mix_Volume(index, ToMixVolume(volume));
        }
        // The mixer drops a channel's effects, panning among them, when its sound ends, so each
        // play sets the pan anew.
        SetPanning(index, pan);
        Slot& slot = mSlots[static_cast<size_t>(index)];
        // The new generation makes handles from earlier plays on this channel fail in Find. The
        // slot is written only after the mixer accepted the play.
        slot.generation = NextGeneration(slot.generation);
        slot.sample = sample;
        slot.group = group;
        // Records the caller's wish, not held: a sound started during a global pause has this
        // false, and Pause(false) then lets it be heard.
        slot.channelPaused = !start;
        slot.samplePaused = false;
        return MakeChannelHandle(index, slot.generation);
    }

    void SampleStop(int sample) override
    {
        std::lock_guard lock(mMutex);
        HaltSample(sample);
    }

    void SampleUnload(int sample) override
    {
        std::lock_guard lock(mMutex);
        auto found = mSamples.find(sample);
        if (found == mSamples.end())
            return;
        // The mixer reads the chunk while it plays, so its channels are halted before it is freed.
        HaltSample(sample);
        Mix_FreeChunk(found->second.chunk);
        mSamples.erase(found);
    }

    void SamplePause(int sample, bool on) override
    {
        std::lock_guard lock(mMutex);
        if (sample <= 0)
            return;
        for (size_t i = 0; i < mSlots.size(); ++i) {
            if (mSlots[i].sample == sample && Mix_Playing(static_cast<int>(i))) {
                mSlots[i].samplePaused = on;
                ApplyPause(static_cast<int>(i));
            }
        }
    }

    int ChannelStatus(int channel) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        // A sound that ended by itself leaves its slot untouched, so Find still succeeds and the
        // mixer must be asked too. Mix_Playing also counts paused channels as playing.
        if (index < 0 || !Mix_Playing(index))
            return kChannelStopped;
        // The slot's own flags, not Mix_Paused: the mixer marks a paused channel with the tick
        // count of the pause, so a pause made in SDL's first millisecond reads as "not paused".
        return IsHeld(mSlots[static_cast<size_t>(index)]) ? kChannelPaused : kChannelPlaying;
    }

    void ChannelStart(int channel) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        if (index < 0 || !Mix_Playing(index))
            return;
        // Lifts only the channel's own pause; with its sample or the whole library paused,
        // ApplyPause keeps it held.
        mSlots[static_cast<size_t>(index)].channelPaused = false;
        ApplyPause(index);
    }

    void ChannelStop(int channel) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        if (index < 0)
            return;
        Mix_HaltChannel(index);
        // With sample at 0 Find rejects the handle, so later calls with it do nothing.
        mSlots[static_cast<size_t>(index)].sample = 0;
    }

    void ChannelPause(int channel, bool on) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        if (index < 0 || !Mix_Playing(index))
            return;
        mSlots[static_cast<size_t>(index)].channelPaused = on;
        ApplyPause(index);
    }

    void ChannelSetVolume(int channel, int volume) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        if (index >= 0)
            Mix_Volume(index, ToMixVolume(volume));
    }

    void ChannelSetPan(int channel, int pan) override
    {
        std::lock_guard lock(mMutex);
        int index = Find(channel);
        if (index >= 0 && Mix_Playing(index))
            SetPanning(index, pan);
    }

    void ChannelGroupSetVolume(int group, int volume) override
    {
        std::lock_guard lock(mMutex);
        // Replaces the volume of each matching channel instead of scaling it, so differences
        // within the group are lost. Sounds started later use the volume given to SamplePlayEx.
        for (size_t i = 0; i < mSlots.size(); ++i)
            if (mSlots[i].sample != 0 && mSlots[i].group == group && Mix_Playing(static_cast<int>(i)))
                Mix_Volume(static_cast<int>(i), ToMixVolume(volume));
    }

private:
    struct Sample
    {
        Mix_Chunk* chunk;
        SampleDefaults defaults;
    };
    // What the library knows of one mixer channel's latest play.
    struct Slot
    {
        std::uint32_t generation = 0;
        int sample = 0; // 0 once stopped through the library
        int group = 0;
        bool channelPaused = false;
        bool samplePaused = false;
    };

    bool StartAudio()
    {
        if (!mAudioStarted)
            mAudioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return mAudioStarted;
    }

    void CloseDevice()
    {
        if (!mOpen)
            return;
        // Channels are halted, then the chunks freed, then the device released. Sample ids and
        // channel handles end here, so samples must be loaded again after another Init.
        for (size_t i = 0; i < mSlots.size(); ++i)
            Mix_HaltChannel(static_cast<int>(i));
        for (auto& [id, sample] : mSamples)
            Mix_FreeChunk(sample.chunk);
        mSamples.clear();
        mSlots.clear();
        SetSoundChannelCount(0);
        ReleaseMixerDevice();
        mOpen = false;
    }

    SDL_RWops* OpenFile(const std::string& path)
    {
        // An incomplete callback set means plain files on disk. From the open call on, the file
        // belongs to the stream, or is closed here if SDL has no stream to give.
        if (!mFiles.IsComplete())
            return SDL_RWFromFile(path.c_str(), "rb");
        void* file = mFiles.open(path);
        if (file == nullptr)
            return nullptr;
        SDL_RWops* rw = SDL_AllocRW();
        if (rw == nullptr) {
            mFiles.close(file);
            return nullptr;
        }
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->size = StreamSize;
        rw->seek = StreamSeek;
        rw->read = StreamRead;
        rw->write = StreamWrite;
        rw->close = StreamClose;
        rw->hidden.unknown.data1 = new CallbackStream{&mFiles, file};
        return rw;
    }

    // The mixer channel of a handle whose play is the slot's latest, or -1.
    int Find(int channel) const
    {
        int index = ChannelHandleIndex(channel);
        if (index < 0 || static_cast<size_t>(index) >= mSlots.size())
            return -1;
        // If slot 3 played handle A and is then reused for handle B, the slot holds B's generation
        // and A gives -1. After Free mSlots is empty, so no handle passes the range test above.
        const Slot& slot = mSlots[static_cast<size_t>(index)];
        if (slot.sample == 0 || slot.generation != ChannelHandleGeneration(channel))
            return -1;
        return index;
    }

    int FreeChannel() const
    {
        // Paused channels count as playing for the mixer, so they are not reused. With none idle
        // the new sound is refused rather than cutting off another.
        for (size_t i = 0; i < mSlots.size(); ++i)
            if (!Mix_Playing(static_cast<int>(i)))
                return static_cast<int>(i);
        return -1;
    }

    void HaltSample(int sample)
    {
        // Stopped slots hold 0, so 0 must not be searched for as a sample id.
        if (sample <= 0)
            return;
        for (size_t i = 0; i < mSlots.size(); ++i) {
            if (mSlots[i].sample == sample) {
                Mix_HaltChannel(static_cast<int>(i));
                mSlots[i].sample = 0;
            }
        }
    }

    // Any one of the three reasons holds the channel. After ChannelPause and SamplePause both set
    // theirs, clearing the sample's leaves the channel paused.
    bool IsHeld(const Slot& slot) const { return slot.channelPaused || slot.samplePaused || mPausedAll; }

    void ApplyPause(int index)
    {
        if (IsHeld(mSlots[static_cast<size_t>(index)]))
            Mix_Pause(index);
        else
            Mix_Resume(index);
    }

    // Pan 0 is fully left, 50 the centre, 100 fully right.
    static void SetPanning(int index, int pan)
    {
        int p = std::clamp(pan, 0, 100);
        // Each side stays at full level up to the centre and falls off only beyond it. Pan 25
        // gives left min(255, 382) = 255 and right 127; pan 50 gives 255 on both sides.
        auto left = static_cast<Uint8>(std::min(255, (100 - p) * 255 / 50));
        auto right = static_cast<Uint8>(std::min(255, p * 255 / 50));
        Mix_SetPanning(index, left, right);
    }

    // Taken before the mixer device's own mutex, as in Init and CloseDevice; the device code never
    // calls back into this class.
    std::mutex mMutex;
    // Whether this object itself started SDL's audio subsystem, apart from mOpen, which stands for
    // the mixer device.
    bool mAudioStarted = false;
    bool mOpen = false;
    bool mPausedAll = false;
    SoundFileCallbacks mFiles;
    std::map<int, Sample> mSamples;
    int mNextSample = 1;
    std::vector<Slot> mSlots;
};

} // namespace

std::unique_ptr<SoundLibrary> CreateSdlSoundLibrary()
{
    return std::make_unique<SdlSoundLibrary>();
}

} // namespace Kesto::Platform
