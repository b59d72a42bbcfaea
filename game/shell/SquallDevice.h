#pragma once
// The process-wide sound-device state: the sound library the game plays through, whether it
// came up, and how many users started it. Every sound and music operation asks
// ActiveSoundLibrary() first and does nothing without a device, so the game runs silent then.

#include "platform/sound/SoundLibrary.h"

#include <memory>

class SquallDevice
{
public:
    // Becomes the process's device state until destroyed. A null library means no device.
    explicit SquallDevice(std::unique_ptr<SoundLibrary> library);
    ~SquallDevice();
    SquallDevice(const SquallDevice&) = delete;
    SquallDevice& operator=(const SquallDevice&) = delete;

    // The first call brings the library up (44.1 kHz, 16 bits, 32 channels, files read through
    // the archives); every call counts one more user.
    void Start(void* window);
    // One user less; the last one stops and frees the library.
    void Release();
    // Pauses or resumes every sound and music channel at once.
    void Pause(bool on);

    bool IsAvailable() const { return mAvailable; }
    int GetUsers() const { return mUsers; }
    SoundLibrary& GetLibrary() { return *mLibrary; }
    const SoundDeviceSettings& GetSettings() const { return mSettings; }

    // The device state of the process, or null.
    static SquallDevice* Get();

private:
    std::unique_ptr<SoundLibrary> mLibrary;
    SoundDeviceSettings mSettings;
    bool mAvailable = false;
    bool mStarted = false;
    int mUsers = 0;
};

// The library while a device is up, otherwise null.
SoundLibrary* ActiveSoundLibrary();

// File callbacks that read sound files through the pak-aware file functions.
SoundFileCallbacks PakSoundFileCallbacks();
