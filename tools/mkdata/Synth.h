#pragma once

// The synthesiser behind the sounds and the music: mono float samples mixed from tones and
// noise bursts with attack/release envelopes, then written as 16-bit WAV or Ogg Vorbis.

#include <cstdint>
#include <string>
#include <vector>

namespace Mkdata {

enum class Wave
{
    Sine,
    Square,
    Triangle,
    Saw,
    Noise
};

// The wave of a name, or false.
bool ParseWave(const std::string& name, Wave& wave);

struct Voice
{
    Wave wave = Wave::Sine;
    double start = 0;    // seconds
    double duration = 0; // seconds
    double frequency = 440;
    double endFrequency = 0; // a slide to this frequency when above 0
    double volume = 0.5;
    double attack = 0.005;
    double release = 0.05;
    double brightness = 1; // noise: 1 white, lower is darker (a one-pole low-pass)
    uint32_t seed = 1;
};

class SampleBuffer
{
public:
    explicit SampleBuffer(int rate) : mRate(rate) {}

    int Rate() const { return mRate; }
    const std::vector<float>& Samples() const { return mSamples; }
    // Grows the buffer to at least this many seconds of silence.
    void Reserve(double seconds);
    void Add(const Voice& voice);
    // The samples scaled so the loudest is at most peak (never raised).
    void Limit(double peak);
    // Mixes the other buffer's samples in, times gain (the buffer grows as needed).
    void AddScaled(const SampleBuffer& other, double gain);
    // The loudest sample's magnitude; every sample multiplied by factor.
    double Peak() const;
    void Scale(double factor);

    // 16-bit little-endian PCM WAV.
    std::vector<uint8_t> EncodeWav() const;
    // Ogg Vorbis at the given quality (-0.1..1), with a fixed stream serial number so the same
    // samples always give the same bytes. Throws std::runtime_error when the encoder fails.
    std::vector<uint8_t> EncodeVorbis(float quality) const;

private:
    int mRate;
    std::vector<float> mSamples;
};

// One Ogg Vorbis stream of several channels of the same rate (left, right for stereo), shorter
// channels padded with silence; the same fixed serial number and failures as EncodeVorbis.
std::vector<uint8_t> EncodeVorbisChannels(const std::vector<const SampleBuffer*>& channels, float quality);

// The frequency of a note name such as "A4", "C#5", "Bb3"; false when it is not one.
bool NoteFrequency(const std::string& name, double& frequency);

} // namespace Mkdata
