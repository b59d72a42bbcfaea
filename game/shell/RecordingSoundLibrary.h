#pragma once
// A sound library that plays nothing but keeps the state a mixer would (samples, channels,
// their volume, pan and pauses) and records every call as one text line, so tests can check
// what the sound and music layers asked for.

#include "platform/sound/SoundLibrary.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class RecordingSoundLibrary final : public SoundLibrary
{
public:
    struct Sample
    {
        std::string path;
        bool hasDefaults = false;
        SampleDefaults defaults;
    };
    struct Channel
    {
        int sample = 0;
        int group = 0;
        bool loop = false;
        int volume = 0;
        int pan = 50;
        bool channelPaused = false;
        bool samplePaused = false;
    };

    // deviceCount 0 makes the library report no device.
    explicit RecordingSoundLibrary(int deviceCount = 1, int initResult = 0);

    int GetNumDevice() override;
    int Init(const SoundDeviceSettings& settings) override;
    void SetSpeakerMode(int mode) override;
    void SetFileCallbacks(const SoundFileCallbacks& callbacks) override;
    void Stop() override;
    void Free() override;
    void Pause(bool on) override;

    int SampleLoadFile(const std::string& path, int memoryFlag, const SampleDefaults* defaults) override;
    int SamplePlayEx(int sample, bool loop, int group, bool start, int priority, int volume, int frequency,
                     int pan) override;
    void SampleStop(int sample) override;
    void SampleUnload(int sample) override;
    void SamplePause(int sample, bool on) override;

    int ChannelStatus(int channel) override;
    void ChannelStart(int channel) override;
    void ChannelStop(int channel) override;
    void ChannelPause(int channel, bool on) override;
    void ChannelSetVolume(int channel, int volume) override;
    void ChannelSetPan(int channel, int pan) override;

    void ChannelGroupSetVolume(int group, int volume) override;

    // What tests read.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // The calls whose line starts with the prefix ("play ", "volume 3 "...).
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    bool IsInitialised() const;
    bool IsPausedAll() const;
    const SoundDeviceSettings& Settings() const { return mSettings; }
    const Sample* FindSample(int sample) const;
    const Channel* FindChannel(int channel) const; // null once stopped or finished
    bool IsAudible(int channel) const;             // playing and paused by nothing
    std::vector<int> LiveChannels() const;
    int LoadedSampleCount() const;

    // A one-shot channel reaching the end of its sample.
    void FinishChannel(int channel);
    // Makes loading this path fail (as a file the library cannot decode).
    void RejectPath(const std::string& path);

private:
    void Record(std::string line);

    mutable std::mutex mMutex;
    int mDeviceCount;
    int mInitResult;
    bool mInitialised = false;
    bool mPausedAll = false;
    SoundDeviceSettings mSettings;
    SoundFileCallbacks mFiles;
    std::vector<std::string> mRejected;
    std::map<int, Sample> mSamples;
    std::map<int, Channel> mChannels;
    int mNextSample = 1;
    int mNextChannel = 1;
    std::vector<std::string> mCalls;
};
