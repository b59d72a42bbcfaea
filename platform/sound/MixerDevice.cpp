/*
 * Counts the users of one process-wide SDL2_mixer device, opening it for the first and closing it
 * after the last. The state sits in one function-local static behind a mutex that each public
 * function takes. The two channel counts are kept apart from the device's life: they may be set
 * while it is closed, and AllocateChannels applies their sum once there is a user.
 */
#include "platform/sound/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <mutex>

namespace Kesto::Platform {
namespace {

constexpr int kOutputChannels = 2; // stereo, so pan works
constexpr int kMixBufferFrames = 1024;

struct DeviceState
{
    std::mutex mutex;
    int users = 0;
    int soundChannels = 0;
    int musicChannels = 0;
};

DeviceState& State()
{
    static DeviceState state;
    return state;
}

// Expects the mutex to be held. Without an open device it does nothing, and the stored counts wait
// for the next AcquireMixerDevice.
void AllocateChannels(DeviceState& state)
{
    if (state.users > 0)
        Mix_AllocateChannels(state.soundChannels + state.musicChannels);
}

} // namespace

bool AcquireMixerDevice(int frequency)
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.users > 0) {
        ++state.users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MOD);
    if (Mix_OpenAudio(frequency > 0 ? frequency : MIX_DEFAULT_FREQUENCY, AUDIO_S16SYS, kOutputChannels,
                      kMixBufferFrames) < 0) {
        // The two inits are undone in reverse order and users stays 0, so a later call tries again
        // from the start.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    state.users = 1;
    AllocateChannels(state);
    return true;
}

void ReleaseMixerDevice()
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.users <= 0)
        return;
    if (--state.users > 0)
        return;
    // -1 halts the channels of both sides. Playback ends before the device closes under it.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerDeviceUsers()
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.users;
}

void SetSoundChannelCount(int count)
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    state.soundChannels = count < 0 ? 0 : count;
    AllocateChannels(state);
}

void SetMusicChannelCount(int count)
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    state.musicChannels = count < 0 ? 0 : count;
    AllocateChannels(state);
}

int MusicChannelBase()
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.soundChannels;
}

int MusicChannelCount()
{
    DeviceState& state = State();
    std::lock_guard lock(state.mutex);
    return state.musicChannels;
}

} // namespace Kesto::Platform
