#include "game/shell/SquallDevice.h"

#include <atomic>
#include <climits>

#include "engine/pak/PakFile.h"
#include "game/shell/NullSoundLibrary.h"

namespace {

// Set before the loading thread starts and read by it, hence atomic.
std::atomic<SquallDevice*> currentDevice{nullptr};

constexpr int kSpeakerMode = 3;

}  // namespace

SquallDevice::SquallDevice(std::unique_ptr<SoundLibrary> library)
    : library_(library ? std::move(library) : std::make_unique<NullSoundLibrary>())
{
    settings_.sampleRate = 44100;
    settings_.bitsPerSample = 16;
    settings_.channels = 32;
    settings_.hardware2D = 1;
    settings_.hardware3D = 1;
    settings_.algorithm = 0;
    settings_.bufferMs = 500;
    currentDevice.store(this);
}

SquallDevice::~SquallDevice()
{
    // A device still up when the state goes away is shut down with it.
    if (available_) {
        library_->Stop();
        library_->Free();
        available_ = false;
    }
    SquallDevice* self = this;
    currentDevice.compare_exchange_strong(self, nullptr);
}

SquallDevice* SquallDevice::Get() { return currentDevice.load(); }

void SquallDevice::Start(void* window)
{
    ++users_;
    if (started_)
        return;
    started_ = true;
    if (library_->GetNumDevice() == 0)
        return;
    settings_.window = window;
    if (library_->Init(settings_) < 0)
        return;
    available_ = true;
    library_->SetSpeakerMode(kSpeakerMode);
    library_->SetFileCallbacks(PakSoundFileCallbacks());
}

void SquallDevice::Release()
{
    if (users_ <= 0)
        return;
    --users_;
    if (users_ == 0 && available_) {
        library_->Stop();
        library_->Free();
        // The library is gone: later calls must not reach it.
        available_ = false;
    }
}

void SquallDevice::Pause(bool on)
{
    if (available_)
        library_->Pause(on);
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
        if (offset < LONG_MIN || offset > LONG_MAX || PakSeek(pakFile, static_cast<long>(offset), origin) != 0)
            return -1;
        return PakTell(pakFile);
    };
    callbacks.close = [](void* file) { PakClose(static_cast<PakFile*>(file)); };
    return callbacks;
}
