#pragma once
// The one SDL2_mixer device of the process, shared by the sound library and the music backend:
// the first user opens it (audio subsystem, decoders, device), the last one closes it. The
// mixer's channels are split between them: the sound library's come first, the music's after
// them.

namespace Kesto::Platform {

// Music channels the music backend asks for.
inline constexpr int kMusicChannels = 8;

// Opens the device on first use (frequency 0: the mixer's default), else counts one more user.
// False, counting nothing, when there is no audio device.
bool AcquireMixerDevice(int frequency = 0);
// One user less; the last one closes the device.
void ReleaseMixerDevice();
int MixerDeviceUsers();

// The number of mixer channels of each side; the mixer gets their sum.
void SetSoundChannelCount(int count);
void SetMusicChannelCount(int count);
int MusicChannelBase();
int MusicChannelCount();

} // namespace Kesto::Platform
