#pragma once
// What the engine's module-music interface plays through: module songs (MOD, XM, S3M, IT) and
// decoded sample songs. Volumes are 0 to 100. Sample songs are addressed by the caller's song
// id; the backend keeps them on mixer channels of their own, apart from the sound library's.
// Without an audio device every load fails and every other call does nothing.
//
// The SDL2_mixer backend plays one module at a time: starting a module stops the one playing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

// The layout of decoded sample data: interleaved frames of channels samples of bits each
// (16-bit samples signed, little-endian; 8-bit unsigned).
struct SampleFormat
{
    int frequency = 0;
    int channels = 0;
    int bits = 0;

    int BytesPerFrame() const { return channels * bits / 8; }
    bool operator==(const SampleFormat&) const = default;
};

class MusicBackend
{
public:
    virtual ~MusicBackend() = default;

    // There is an audio device to play on.
    virtual bool IsOpen() const = 0;

    // ---- Module songs ------------------------------------------------------------------------
    // A handle above 0, or 0 when the bytes are no module the backend can play.
    virtual int LoadModule(std::vector<uint8_t> bytes) = 0;
    // Stops the module first when it plays.
    virtual void FreeModule(int module) = 0;
    virtual void PlayModule(int module, bool loop) = 0;
    virtual void StopModule(int module) = 0;
    virtual void SetModulePaused(int module, bool paused) = 0;
    // Jumps to the pattern order (position in the song's order list).
    virtual void SetModuleOrder(int module, int order) = 0;
    virtual void SetModuleVolume(int module, int volume) = 0;
    virtual bool IsModulePlaying(int module) = 0;

    // ---- Sample songs --------------------------------------------------------------------------
    // Decodes a WAV or Ogg Vorbis file's bytes into the device's format; 0 when undecodable.
    virtual int LoadSample(const std::vector<uint8_t>& bytes) = 0;
    // A sample made of decoded data; once played through, a looping play goes on from
    // loopStartFrame. 0 when the data does not fit the format.
    virtual int CreateSample(const SampleFormat& format, std::vector<uint8_t> data, int loopStartFrame) = 0;
    // The decoded data and its format; false for an unknown handle.
    virtual bool GetSampleData(int sample, SampleFormat* format, const std::vector<uint8_t>** data) = 0;
    // Stops every song playing the sample first.
    virtual void FreeSample(int sample) = 0;
    virtual void PlaySample(int songId, int sample, bool loop) = 0;
    virtual void StopSample(int songId) = 0;
    virtual void SetSamplePaused(int songId, bool paused) = 0;
    virtual void SetSampleVolume(int songId, int volume) = 0;
    virtual bool IsSamplePlaying(int songId) = 0;

    // Once per update: moves looping samples from their intro to their loop part.
    virtual void Update() = 0;
};

// The backend over SDL2_mixer. It shares the mixer's device with the sound library.
std::unique_ptr<MusicBackend> CreateSdlMusicBackend();

// Maps a volume of 0 to 100 onto the mixer's 0 to 128.
int MusicVolumeToMixer(int volume);

} // namespace Kesto::Platform
