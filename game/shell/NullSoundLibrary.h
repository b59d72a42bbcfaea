/*
 * Every call is answered at once without keeping state: the device count is 0, Init fails, and
 * loads and plays hand back 0.
 */
#pragma once
// A sound library without a device: it reports no device, so the game runs silent.

#include "platform/sound/SoundLibrary.h"

class NullSoundLibrary final : public SoundLibrary
{
public:
    int GetNumDevice() override { return 0; }
    // Init answers -1 even though the settings are never looked at, in keeping with the device
    // count of 0.
    int Init(const SoundDeviceSettings&) override { return -1; }
    void SetSpeakerMode(int) override {}
    void SetFileCallbacks(const SoundFileCallbacks&) override {}
    void Stop() override {}
    void Free() override {}
    void Pause(bool) override {}

    int SampleLoadFile(const std::string&, int, const SampleDefaults*) override { return 0; }
    int SamplePlayEx(int, bool, int, bool, int, int, int, int) override { return 0; }
    void SampleStop(int) override {}
    void SampleUnload(int) override {}
    void SamplePause(int, bool) override {}

    // A caller that waits for a channel to end sees it stopped at the first query, so it cannot
    // wait forever.
    int ChannelStatus(int) override { return kChannelStopped; }
    void ChannelStart(int) override {}
    void ChannelStop(int) override {}
    void ChannelPause(int, bool) override {}
    void ChannelSetVolume(int, int) override {}
    void ChannelSetPan(int, int) override {}

    void ChannelGroupSetVolume(int, int) override {}
};
