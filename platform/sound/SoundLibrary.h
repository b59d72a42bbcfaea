#pragma once
// The sound library the game plays its effects and music through: samples loaded from
// files, channels that play a sample, channel groups, volume and pan from 0 to 100, and
// pausing. Handles are ints; 0 or a negative value means "none". Implementations: the
// SDL2_mixer one of the platform layer, a null one (no device) and a recording one for tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Device settings handed to SoundLibrary::Init, in the order the game fills them.
struct SoundDeviceSettings
{
    void* window = nullptr; // opaque; no implementation needs it
    int device = 0;
    int sampleRate = 44100;
    int bitsPerSample = 16;
    int channels = 32;
    int hardware2D = 1;
    int hardware3D = 1;
    int algorithm = 0;
    int bufferMs = 500;
    int listenerMode = 0;
    float distanceFactor = 0.0f;
    float rolloffFactor = 0.0f;
    float dopplerFactor = 0.0f;
};

// Defaults a sample keeps for its channels (group, priority, frequency, volume, pan and the
// distances of positional sound, which the game never uses).
struct SampleDefaults
{
    int group = 0;
    int priority = 0;
    int frequency = 0; // 0: the file's own rate
    int volume = 100;
    int pan = 50;
    float minDistance = 1.0f;
    float maxDistance = 1e9f;
};

// How the library reads sound files: the game routes them through its archives.
// open returns null when the file cannot be opened; seek returns the new position or -1;
// origin is 0 (start), 1 (current) or 2 (end).
struct SoundFileCallbacks
{
    std::function<void*(const std::string& path)> open;
    std::function<std::size_t(void* file, void* buffer, std::size_t bytes)> read;
    std::function<std::int64_t(void* file, std::int64_t offset, int origin)> seek;
    std::function<void(void* file)> close;

    bool IsComplete() const { return open && read && seek && close; }
};

class SoundLibrary
{
public:
    virtual ~SoundLibrary() = default;

    // Device.
    virtual int GetNumDevice() = 0;
    virtual int Init(const SoundDeviceSettings& settings) = 0; // >= 0 on success
    virtual void SetSpeakerMode(int mode) = 0;
    virtual void SetFileCallbacks(const SoundFileCallbacks& callbacks) = 0;
    virtual void Stop() = 0;         // stops every channel
    virtual void Free() = 0;         // shuts the device down; Init may follow again
    virtual void Pause(bool on) = 0; // pauses or resumes everything at once

    // Samples.
    virtual int SampleLoadFile(const std::string& path, int memoryFlag, const SampleDefaults* defaults) = 0;
    virtual int SamplePlayEx(int sample, bool loop, int group, bool start, int priority, int volume,
                             int frequency, int pan) = 0;
    virtual void SampleStop(int sample) = 0; // stops every channel of the sample
    virtual void SampleUnload(int sample) = 0;
    virtual void SamplePause(int sample, bool on) = 0; // every channel of the sample

    // Channels. ChannelStatus is 0 once the channel stopped or finished.
    virtual int ChannelStatus(int channel) = 0;
    virtual void ChannelStart(int channel) = 0;
    virtual void ChannelStop(int channel) = 0;
    virtual void ChannelPause(int channel, bool on) = 0;
    virtual void ChannelSetVolume(int channel, int volume) = 0;
    virtual void ChannelSetPan(int channel, int pan) = 0;

    // Sets the volume of every channel now playing in the group (-1: the music group).
    virtual void ChannelGroupSetVolume(int group, int volume) = 0;
};

// Channel status values.
inline constexpr int kChannelStopped = 0;
inline constexpr int kChannelPlaying = 1;
inline constexpr int kChannelPaused = 2;
