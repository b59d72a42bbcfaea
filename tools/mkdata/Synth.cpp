/*
 * Synthesises sound as float samples in memory and turns it into WAV or Ogg Vorbis bytes. Text
 * names become wave shapes and note frequencies, and SampleBuffer mixes voices built from such
 * values into its samples, growing as needed. Mixing only sums, so levels can pass 1.0; limiting
 * therefore belongs after the last mix and before encoding. Both encoders leave the samples
 * unchanged, and the single-buffer Vorbis path is the one-channel case of the multi-channel
 * function.
 */
#include "tools/mkdata/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace Mkdata {

// Matches are exact and case-sensitive; on an unknown name the caller's wave keeps its old value.
bool ParseWave(const std::string& name, Wave& wave)
{
    if (name == "sine")
        wave = Wave::Sine;
    else if (name == "square")
        wave = Wave::Square;
    else if (name == "triangle")
        wave = Wave::Triangle;
    else if (name == "saw")
        wave = Wave::Saw;
    else if (name == "noise")
        wave = Wave::Noise;
    else
        return false;
    return true;
}

// Accepts a capital letter, an optional # or b, and one octave digit from 0 to 8. On failure
// frequency is left untouched.
bool NoteFrequency(const std::string& name, double& frequency)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    int semitone = semitones[name[0] - 'A'];
    size_t pos = 1;
    if (name[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (name[pos] == 'b') {
        --semitone;
        ++pos;
    }
    // The digit must be the last character. For "A#" pos is 2 and the size is 2, so the size test
    // fails before name[pos] is examined.
    if (pos + 1 != name.size() || name[pos] < '0' || name[pos] > '8')
        return false;
    const int octave = name[pos] - '0';
    // An accidental may cross the octave: Cb4 gives 5 * 12 - 1 = 59, the same note as B3. A4 gives
    // 5 * 12 + 9 = 69, hence exactly 440 Hz below.
    const int midi = (octave + 1) * 12 + semitone;
    frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// Only ever grows the buffer, filling the new part with silence, so a shorter request never cuts
// existing sound.
void SampleBuffer::Reserve(double seconds)
{
    const size_t count = static_cast<size_t>(std::ceil(seconds * mRate));
    if (mSamples.size() < count)
        mSamples.resize(count, 0.0f);
}

void SampleBuffer::Add(const Voice& voice)
{
    Reserve(voice.start + voice.duration);
    const size_t first = static_cast<size_t>(std::llround(voice.start * mRate));
    const size_t count = static_cast<size_t>(std::llround(voice.duration * mRate));
    double phase = 0;
    uint32_t noise = voice.seed * 2654435761u + 12345u;
    double low = 0;
    // Start and duration are rounded separately, while Reserve rounds their sum up. With both at
    // 1.5 samples, 2 + 2 would end at 4 in a buffer of 3, so the second test keeps the write in
    // bounds.
    for (size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
        const double t = double(i) / mRate;
        // Runs from 0 on the first sample to 1 on the last; a one-sample voice stays at 0 instead
        // of dividing by zero.
        const double progress = count > 1 ? double(i) / double(count - 1) : 0;
        double frequency = voice.frequency;
        if (voice.endFrequency > 0)
            frequency = voice.frequency * std::pow(voice.endFrequency / voice.frequency, progress);
        // Phase is accumulated in cycles rather than computed from t, which keeps the wave
        // continuous while the frequency changes. Wrapping it to 0..1 is what the shapes below
        // rely on.
        phase += frequency / mRate;
        phase -= std::floor(phase);
        double value = 0;
        switch (voice.wave) {
        case Wave::Sine:
            value = std::sin(2 * M_PI * phase);
            break;
        case Wave::Square:
            value = phase < 0.5 ? 0.6 : -0.6;
            break;
        case Wave::Triangle:
            value = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            break;
        case Wave::Saw:
            value = 0.7 * (2 * phase - 1);
            break;
        case Wave::Noise:
            // Unsigned wraparound is intended here, and the same seed always repeats the same
            // noise.
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits are mapped to -1..1, then low moves towards that value by the
            // brightness fraction. A brightness of 1 passes the raw noise; smaller values smooth
            // it and dull the sound.
            low += voice.brightness * ((double(noise >> 8) / double(1u << 24)) * 2 - 1 - low);
            value = low;
            break;
        }
        double envelope = 1;
        if (voice.attack > 0 && t < voice.attack)
            envelope = t / voice.attack;
        const double left = voice.duration - t;
        // The lower of the two ramps wins when attack and release overlap. With a duration of 0.1
        // and both ramps at 0.08, t = 0.06 gives min(0.75, 0.5) = 0.5.
        if (voice.release > 0 && left < voice.release)
            envelope = std::min(envelope, std::max(0.0, left / voice.release));
        mSamples[first + i] += static_cast<float>(value * envelope * voice.volume);
    }
}

// Samples are paired by index without resampling, so both buffers need the same rate to stay in
// time.
void SampleBuffer::AddScaled(const SampleBuffer& other, double gain)
{
    if (mSamples.size() < other.mSamples.size())
        mSamples.resize(other.mSamples.size(), 0.0f);
    for (size_t i = 0; i < other.mSamples.size(); ++i)
        mSamples[i] += static_cast<float>(other.mSamples[i] * gain);
}

double SampleBuffer::Peak() const
{
    float loudest = 0;
    for (float s : mSamples)
        loudest = std::max(loudest, std::fabs(s));
    return loudest;
}

void SampleBuffer::Scale(double factor)
{
    for (float& s : mSamples)
        s = static_cast<float>(s * factor);
}

void SampleBuffer::Limit(double peak)
{
    const double loudest = Peak();
    if (loudest > peak)
        Scale(peak / loudest);
}

std::vector<uint8_t> SampleBuffer::EncodeWav() const
{
    std::vector<uint8_t> out;
    // Bytes are emitted lowest first, as WAV requires, whatever the host's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataSize = static_cast<uint32_t>(mSamples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size excludes its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data chunk header make 36.
    u32(36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(mRate));
    u32(static_cast<uint32_t>(mRate) * 2);
    u16(2);
    u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataSize);
    for (float s : mSamples) {
        // Clamping comes before conversion because a mix beyond full scale would not fit 16 bits;
        // -1 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return out;
}

std::vector<uint8_t> SampleBuffer::EncodeVorbis(float quality) const
{
    return EncodeVorbisChannels({this}, quality);
}

std::vector<uint8_t> EncodeVorbisChannels(const std::vector<const SampleBuffer*>& channels, float quality)
{
    if (channels.empty())
        throw std::runtime_error("nothing to encode");
    const int rate = channels.front()->Rate();
    size_t length = 0;
    for (const SampleBuffer* channel : channels) {
        if (channel->Rate() != rate)
            throw std::runtime_error("the channels of one stream share their rate");
        // The longest channel sets the stream length, and shorter ones are padded with silence
        // below.
        length = std::max(length, channel->Samples().size());
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refuses this rate or quality");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5a617665);

    std::vector<uint8_t> out;
    ogg_page page;
    auto appendPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the three headers out now, so that audio starts on a fresh page as Ogg
    // Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    constexpr size_t chunk = 4096;
    size_t position = 0;
    bool ended = false;
    while (!ended) {
        const size_t count = std::min(chunk, length - position);
        if (count == 0) {
            // Writing zero samples tells the encoder that input has ended, letting it release its
            // last blocks and mark the final packet. Empty channels reach this on the first pass.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t c = 0; c < channels.size(); ++c) {
                const std::vector<float>& samples = channels[c]->Samples();
                for (size_t i = 0; i < count; ++i)
                    buffer[c][i] = position + i < samples.size() ? samples[position + i] : 0.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            position += count;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage();
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // If no end-of-stream page came out after the input ended, the remaining packets are
        // flushed and the loop is stopped here.
        if (count == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                appendPage();
            ended = true;
        }
    }
    // Teardown runs in reverse order of setup, since the encoder state refers to info until it is
    // cleared.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace Mkdata
