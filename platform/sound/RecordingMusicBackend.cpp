/*
 * Simulates a music backend with handles, two records of what is playing and text lines, so that a
 * caller's behaviour can be compared line by line. Loads hand out handles from one counter shared
 * by modules and samples, and the play and stop calls update the records that the IsPlaying
 * queries read. No time passes here: a song played once counts as playing until it is stopped.
 */
#include "platform/sound/RecordingMusicBackend.h"

#include "platform/sound/WaveFile.h"

#include <cstring>

namespace Kesto::Platform {

int RecordingMusicBackend::LoadModule(std::vector<uint8_t> bytes)
{
    // The size is tested before memcmp so that short input is not read past its end. A closed
    // backend refuses even a valid module.
    const bool module = mOpen && bytes.size() >= 3 && std::memcmp(bytes.data(), "MOD", 3) == 0;
    Log(module ? "module load " + std::to_string(mNextHandle) : std::string("module load failed"));
    if (!module)
        return 0;
    // A failed load uses up no handle, so the numbers in the log depend on successful loads alone.
    liveModules.insert(mNextHandle);
    return mNextHandle++;
}

void RecordingMusicBackend::FreeModule(int module)
{
    Log("module free " + std::to_string(module));
    if (mPlayingModule == module)
        mPlayingModule = 0;
    liveModules.erase(module);
}

void RecordingMusicBackend::PlayModule(int module, bool loop)
{
    Log("module play " + std::to_string(module) + (loop ? " loop" : " once"));
    // Overwriting the one value models the single music channel: the module that played before
    // stops counting as playing, with no stop line in the log.
    mPlayingModule = module;
}

void RecordingMusicBackend::StopModule(int module)
{
    Log("module stop " + std::to_string(module));
    if (mPlayingModule == module)
        mPlayingModule = 0;
}

void RecordingMusicBackend::SetModulePaused(int module, bool paused)
{
    Log("module " + std::string(paused ? "pause " : "resume ") + std::to_string(module));
}

void RecordingMusicBackend::SetModuleOrder(int module, int order)
{
    Log("module order " + std::to_string(module) + " " + std::to_string(order));
}

void RecordingMusicBackend::SetModuleVolume(int module, int volume)
{
    Log("module volume " + std::to_string(module) + " " + std::to_string(volume));
}

bool RecordingMusicBackend::IsModulePlaying(int module)
{
    // 0 means no module in mPlayingModule, so without the first test handle 0 would count as
    // playing whenever nothing plays.
    return module != 0 && mPlayingModule == module;
}

int RecordingMusicBackend::LoadSample(const std::vector<uint8_t>& bytes)
{
    Sample sample;
    size_t length = 0;
    std::string kind;
    if (ParseWaveFile(bytes, &sample.format, &length)) {
        sample.data.assign(bytes.begin() + kWaveHeaderSize, bytes.begin() + long(kWaveHeaderSize + length));
        kind = "wav";
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0 &&
               (bytes.size() - 4) % 4 == 0) {
        // One 16-bit stereo frame is 4 bytes, hence the test for whole frames: 12 bytes are the
        // mark and 2 frames, while 10 bytes leave 6 and are refused.
        sample.format = SampleFormat{44100, 2, 16};
        sample.data.assign(bytes.begin() + 4, bytes.end());
        kind = "ogg";
    }
    if (!mOpen || kind.empty()) {
        Log("sample load failed");
        return 0;
    }
    Log("sample load " + kind + " " + std::to_string(mNextHandle));
    mSamples[mNextHandle] = std::move(sample);
    liveSamples.insert(mNextHandle);
    return mNextHandle++;
}

int RecordingMusicBackend::CreateSample(const SampleFormat& format, std::vector<uint8_t> data,
                                        int loopStartFrame)
{
    // The frame size is tested first because the remainder after it would otherwise divide by
    // zero. Data must be whole frames: at 4 bytes a frame, 400 bytes pass as 100 frames and 402 do
    // not.
    if (!mOpen || format.BytesPerFrame() <= 0 || data.size() % size_t(format.BytesPerFrame()) != 0)
        return 0;
    Log("sample create " + std::to_string(mNextHandle) + " frames " +
        std::to_string(data.size() / size_t(format.BytesPerFrame())) + " loop from " +
        std::to_string(loopStartFrame));
    mSamples[mNextHandle] = Sample{format, std::move(data), loopStartFrame};
    liveSamples.insert(mNextHandle);
    return mNextHandle++;
}

bool RecordingMusicBackend::GetSampleData(int sample, SampleFormat* format, const std::vector<uint8_t>** data)
{
    // The data pointer handed out leads into mSamples. Map elements stay in place when others are
    // added, so it holds until FreeSample removes this one.
    auto it = mSamples.find(sample);
    if (it == mSamples.end())
        return false;
    *format = it->second.format;
    *data = &it->second.data;
    return true;
}

void RecordingMusicBackend::FreeSample(int sample)
{
    Log("sample free " + std::to_string(sample));
    mSamples.erase(sample);
    liveSamples.erase(sample);
}

void RecordingMusicBackend::PlaySample(int songId, int sample, bool loop)
{
    Log("sample play " + std::to_string(songId) + " " + std::to_string(sample) + (loop ? " loop" : " once"));
    mPlayingSongs.insert(songId);
}

void RecordingMusicBackend::StopSample(int songId)
{
    Log("sample stop " + std::to_string(songId));
    mPlayingSongs.erase(songId);
}

void RecordingMusicBackend::SetSamplePaused(int songId, bool paused)
{
    Log("sample " + std::string(paused ? "pause " : "resume ") + std::to_string(songId));
}

void RecordingMusicBackend::SetSampleVolume(int songId, int volume)
{
    Log("sample volume " + std::to_string(songId) + " " + std::to_string(volume));
}

bool RecordingMusicBackend::IsSamplePlaying(int songId)
{
    return mPlayingSongs.count(songId) != 0;
}

} // namespace Kesto::Platform
