#pragma once
// A music backend that plays nothing and writes every call into a log, for tests. "Decoding"
// takes a WAV file's data as it is, and the bytes after an "OggS" mark as 16-bit stereo
// 44100 Hz data; anything else is undecodable. Modules are any bytes beginning with "MOD".

#include "platform/sound/MusicBackend.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kesto::Platform {

class RecordingMusicBackend final : public MusicBackend
{
public:
    // mirror, when given, gets every line too and outlives the backend.
    explicit RecordingMusicBackend(bool open = true, std::vector<std::string>* mirror = nullptr)
        : mOpen(open), mMirror(mirror)
    {}

    bool IsOpen() const override { return mOpen; }
    int LoadModule(std::vector<uint8_t> bytes) override;
    void FreeModule(int module) override;
    void PlayModule(int module, bool loop) override;
    void StopModule(int module) override;
    void SetModulePaused(int module, bool paused) override;
    void SetModuleOrder(int module, int order) override;
    void SetModuleVolume(int module, int volume) override;
    bool IsModulePlaying(int module) override;
    int LoadSample(const std::vector<uint8_t>& bytes) override;
    int CreateSample(const SampleFormat& format, std::vector<uint8_t> data, int loopStartFrame) override;
    bool GetSampleData(int sample, SampleFormat* format, const std::vector<uint8_t>** data) override;
    void FreeSample(int sample) override;
    void PlaySample(int songId, int sample, bool loop) override;
    void StopSample(int songId) override;
    void SetSamplePaused(int songId, bool paused) override;
    void SetSampleVolume(int songId, int volume) override;
    bool IsSamplePlaying(int songId) override;
    void Update() override {}

    // Every call, one line each: "module play 1 loop", "sample volume 7 85", ...
    std::vector<std::string> log;
    // Handles not freed yet.
    std::set<int> liveModules;
    std::set<int> liveSamples;

private:
    struct Sample
    {
        SampleFormat format;
        std::vector<uint8_t> data;
        int loopStart = 0;
    };

    void Log(const std::string& line)
    {
        log.push_back(line);
        if (mMirror)
            mMirror->push_back(line);
    }

    bool mOpen;
    std::vector<std::string>* mMirror;
    int mNextHandle = 1;
    int mPlayingModule = 0;
    std::map<int, Sample> mSamples;
    std::set<int> mPlayingSongs;
};

} // namespace Kesto::Platform
