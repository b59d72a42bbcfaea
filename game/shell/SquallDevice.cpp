/*
 * Keeps one sound library behind a counted start and release. The constructor publishes the object
 * in currentDevice, where ActiveSoundLibrary finds it, and the library is handed out only while
 * mAvailable is set. Sound files reach the library through callbacks that forward to the pak
 * functions.
 */
#include "game/shell/SquallDevice.h"

#include "engine/pak/PakFile.h"
#include "game/shell/NullSoundLibrary.h"

#include <atomic>
#include <climits>

namespace {

// Set before the loading thread starts and read by it, hence atomic.
std::atomic<SquallDevice*> currentDevice{nullptr};

constexpr int kSpeakerMode = 3;

} // namespace

// A null library is replaced by a NullSoundLibrary, so GetLibrary can dereference mLibrary without
// a test.
SquallDevice::SquallDevice(std::unique_ptr<SoundLibrary> library)
    : mLibrary(library ? std::move(library) : std::make_unique<NullSoundLibrary>())
{
    mSettings.sampleRate = 44100;
    mSettings.bitsPerSample = 16;
    mSettings.channels = 32;
    mSettings.hardware2D = 1;
    mSettings.hardware3D = 1;
    mSettings.algorithm = 0;
    mSettings.bufferMs = 500;
    currentDevice.store(this);
}

SquallDevice::~SquallDevice()
{
    // A device still up when the state goes away is shut down with it.
    if (mAvailable) {
        mLibrary->Stop();
        mLibrary->Free();
        mAvailable = false;
    }
    SquallDevice* self = this;
    // Clears the pointer only if it still names this object; a device created later stays
    // published.
    currentDevice.compare_exchange_strong(self, nullptr);
}

SquallDevice* SquallDevice::Get()
{
    return currentDevice.load();
}

void SquallDevice::Start(void* window)
{
    // Users are counted even when the library fails to come up, so each Start pairs with one
    // Release.
    ++mUsers;
    if (mStarted)
        return;
    // Set before the attempts below, so the library is brought up at most once and a failed start
    // is not retried.
    mStarted = true;
    if (mLibrary->GetNumDevice() == 0)
        return;
    mSettings.window = window;
    if (mLibrary->Init(mSettings) < 0)
        return;
    mAvailable = true;
    mLibrary->SetSpeakerMode(kSpeakerMode);
    mLibrary->SetFileCallbacks(PakSoundFileCallbacks());
}

void SquallDevice::Release()
{
    if (mUsers <= 0)
        return;
    --mUsers;
    if (mUsers == 0 && mAvailable) {
        mLibrary->Stop();
        mLibrary->Free();
        // The library is gone: later calls must not reach it.
        mAvailable = false;
    }
}

void SquallDevice::Pause(bool on)
{
    if (mAvailable)
        mLibrary->Pause(on);
}

SoundLibrary* ActiveSoundLibrary()
{
    SquallDevice* device = SquallDevice::Get();
    return device != nullptr && device->IsAvailable() ? &device->GetLibrary() : nullptr;
}

SoundFileCallbacks PakSoundFileCallbacks()
{
    SoundFileCallbacks callbacks;
    callbacks.open = [](const std::string& path) -> void* { return PakOpen(path, "rb"); };
    callbacks.read = [](void* file, void* buffer, std::size_t bytes) -> std::size_t {
        return PakRead(buffer, 1, bytes, static_cast<PakFile*>(file));
    };
    callbacks.seek = [](void* file, std::int64_t offset, int origin) -> std::int64_t {
        auto* pakFile = static_cast<PakFile*>(file);
        // The offset has 64 bits but PakSeek takes a long, which has 32 on Windows. The range is
        // checked before the cast, since a cut offset would seek to a wrong place.
        if (offset < LONG_MIN || offset > LONG_MAX ||
            PakSeek(pakFile, static_cast<long>(offset), origin) != 0)
            return -1;
        return PakTell(pakFile);
    };
    callbacks.close = [](void* file) { PakClose(static_cast<PakFile*>(file)); };
    return callbacks;
}
