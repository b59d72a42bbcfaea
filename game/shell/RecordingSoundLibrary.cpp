/*
 * Simulates a mixer in two maps, samples and channels, whose ids count up from 1 so that 0 can
 * mean a failed load or play. Init comes first: loads depend on its result and plays on the
 * channel count it stores. A load creates a sample, a play ties a channel to it, and the stop,
 * unload and finish calls erase entries again. One mutex guards this state together with the call
 * log, to which the mixer operations add a line even when they change nothing.
 */
#include "game/shell/RecordingSoundLibrary.h"

#include <algorithm>

namespace {

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

RecordingSoundLibrary::RecordingSoundLibrary(int deviceCount, int initResult)
    : mDeviceCount(deviceCount), mInitResult(initResult)
{}

// Takes no lock itself: callers already hold mMutex, which is not recursive, so locking here would
// deadlock. The shared lock also keeps the order of the lines equal to the order of the state
// changes.
void RecordingSoundLibrary::Record(std::string line)
{
    mCalls.push_back(std::move(line));
}

int RecordingSoundLibrary::GetNumDevice()
{
    std::lock_guard lock(mMutex);
    return mDeviceCount;
}

int RecordingSoundLibrary::Init(const SoundDeviceSettings& settings)
{
    std::lock_guard lock(mMutex);
    mSettings = settings;
    // A negative result leaves the library uninitialised, so later loads return 0; the settings
    // are stored either way.
    mInitialised = mInitResult >= 0;
    Record("init rate=" + std::to_string(settings.sampleRate) +
           " bits=" + std::to_string(settings.bitsPerSample) +
           " channels=" + std::to_string(settings.channels) + " -> " + std::to_string(mInitResult));
    return mInitResult;
}

void RecordingSoundLibrary::SetSpeakerMode(int mode)
{
    std::lock_guard lock(mMutex);
    Record("speaker " + std::to_string(mode));
}

void RecordingSoundLibrary::SetFileCallbacks(const SoundFileCallbacks& callbacks)
{
    std::lock_guard lock(mMutex);
    mFiles = callbacks;
    Record("file callbacks");
}

void RecordingSoundLibrary::Stop()
{
    std::lock_guard lock(mMutex);
    // Channels go but samples stay loaded, and a global pause stays in force for whatever is
    // played next.
    mChannels.clear();
    Record("stop all");
}

void RecordingSoundLibrary::Free()
{
    std::lock_guard lock(mMutex);
    mChannels.clear();
    // The id counters are not reset, so an id kept from before Free never names a sample or
    // channel made later. The callbacks, the global pause and the log survive too.
    mSamples.clear();
    mInitialised = false;
    Record("free");
}

void RecordingSoundLibrary::Pause(bool on)
{
    std::lock_guard lock(mMutex);
    mPausedAll = on;
    Record(std::string("pause all ") + OnOff(on));
}

int RecordingSoundLibrary::SampleLoadFile(const std::string& path, int memoryFlag,
                                          const SampleDefaults* defaults)
{
    std::lock_guard lock(mMutex);
    // Paths are compared exactly. A rejected path, or a library not initialised, fails before any
    // callback runs.
    bool loads = mInitialised && std::find(mRejected.begin(), mRejected.end(), path) == mRejected.end();
    // Without a complete set of callbacks the load succeeds with no file behind it. The callbacks
    // run while mMutex is held, so they must not call back into this object.
    if (loads && mFiles.IsComplete()) {
        // Read the file through the game's callbacks as a real library would.
        void* file = mFiles.open(path);
        if (file == nullptr) {
            loads = false;
        } else {
            char probe[4];
            // One byte is enough; an empty file counts as a failed load.
            loads = mFiles.read(file, probe, sizeof probe) > 0;
            mFiles.close(file);
        }
    }
    int id = 0;
    if (loads) {
        // The id is taken only on success, so failures leave no gaps: load, failed load, load
        // gives 1, 0, 2.
        id = mNextSample++;
        Sample& sample = mSamples[id];
        sample.path = path;
        sample.hasDefaults = defaults != nullptr;
        if (defaults != nullptr)
            sample.defaults = *defaults;
    }
    Record("load " + path +
           (defaults != nullptr ? " group=" + std::to_string(defaults->group) : std::string()) + " -> " +
           std::to_string(id));
    (void)memoryFlag;
    return id;
}

int RecordingSoundLibrary::SamplePlayEx(int sample, bool loop, int group, bool start, int priority,
                                        int volume, int frequency, int pan)
{
    std::lock_guard lock(mMutex);
    int id = 0;
    // Like a mixer, it has as many channels as it was initialised with.
    bool channelFree = static_cast<int>(mChannels.size()) < mSettings.channels;
    // Paused channels occupy a place as well. With 2 channels configured and both in the map, a
    // third play returns 0 until one is stopped or finishes.
    if (mSamples.count(sample) != 0 && channelFree) {
        id = mNextChannel++;
        Channel& channel = mChannels[id];
        channel.sample = sample;
        channel.group = group;
        channel.loop = loop;
        // Volume and pan are kept as passed, while the setters below clamp to 0..100. Priority and
        // frequency reach only the log.
        channel.volume = volume;
        channel.pan = pan;
        // A channel played with start false exists but is held until ChannelStart or
        // ChannelPause(false) releases it.
        channel.channelPaused = !start;
    }
    Record("play sample=" + std::to_string(sample) + " loop=" + std::to_string(loop) +
           " group=" + std::to_string(group) + " start=" + std::to_string(start) +
           " priority=" + std::to_string(priority) + " volume=" + std::to_string(volume) + " frequency=" +
           std::to_string(frequency) + " pan=" + std::to_string(pan) + " -> " + std::to_string(id));
    return id;
}

void RecordingSoundLibrary::SampleStop(int sample)
{
    std::lock_guard lock(mMutex);
    std::erase_if(mChannels, [sample](const auto& entry) { return entry.second.sample == sample; });
    Record("sample stop " + std::to_string(sample));
}

void RecordingSoundLibrary::SampleUnload(int sample)
{
    std::lock_guard lock(mMutex);
    // Channels go before their sample, so none is left referring to an id that is no longer
    // loaded.
    std::erase_if(mChannels, [sample](const auto& entry) { return entry.second.sample == sample; });
    mSamples.erase(sample);
    Record("sample unload " + std::to_string(sample));
}

void RecordingSoundLibrary::SamplePause(int sample, bool on)
{
    std::lock_guard lock(mMutex);
    // Marks only the channels that exist now; a later play of the same sample starts without this
    // pause.
    for (auto& [id, channel] : mChannels)
        if (channel.sample == sample)
            channel.samplePaused = on;
    Record("sample pause " + std::to_string(sample) + " " + OnOff(on));
}

int RecordingSoundLibrary::ChannelStatus(int channel)
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    if (it == mChannels.end())
        return kChannelStopped;
    // The three pauses are independent, and lifting one leaves the others in force. A channel
    // paused by itself and by Pause(true) still reports paused after Pause(false).
    bool paused = it->second.channelPaused || it->second.samplePaused || mPausedAll;
    return paused ? kChannelPaused : kChannelPlaying;
}

void RecordingSoundLibrary::ChannelStart(int channel)
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    if (it != mChannels.end())
        it->second.channelPaused = false;
    Record("start " + std::to_string(channel));
}

void RecordingSoundLibrary::ChannelStop(int channel)
{
    std::lock_guard lock(mMutex);
    mChannels.erase(channel);
    Record("stop " + std::to_string(channel));
}

void RecordingSoundLibrary::ChannelPause(int channel, bool on)
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    if (it != mChannels.end())
        it->second.channelPaused = on;
    Record("pause " + std::to_string(channel) + " " + OnOff(on));
}

void RecordingSoundLibrary::ChannelSetVolume(int channel, int volume)
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    // The clamped value is stored but the log shows the request: 130 on channel 3 stores 100 and
    // logs "volume 3 130".
    if (it != mChannels.end())
        it->second.volume = std::clamp(volume, 0, 100);
    Record("volume " + std::to_string(channel) + " " + std::to_string(volume));
}

void RecordingSoundLibrary::ChannelSetPan(int channel, int pan)
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    if (it != mChannels.end())
        it->second.pan = std::clamp(pan, 0, 100);
    Record("pan " + std::to_string(channel) + " " + std::to_string(pan));
}

void RecordingSoundLibrary::ChannelGroupSetVolume(int group, int volume)
{
    std::lock_guard lock(mMutex);
    // The group has no volume of its own: channels played in it later use the volume given to
    // their play call.
    for (auto& [id, channel] : mChannels)
        if (channel.group == group)
            channel.volume = std::clamp(volume, 0, 100);
    Record("group volume " + std::to_string(group) + " " + std::to_string(volume));
}

std::vector<std::string> RecordingSoundLibrary::Calls() const
{
    std::lock_guard lock(mMutex);
    return mCalls;
}

void RecordingSoundLibrary::ClearCalls()
{
    std::lock_guard lock(mMutex);
    mCalls.clear();
}

std::vector<std::string> RecordingSoundLibrary::CallsStartingWith(const std::string& prefix) const
{
    std::lock_guard lock(mMutex);
    std::vector<std::string> result;
    // A prefix longer than the line does not match, and an empty one matches every line. "stop "
    // finds both "stop 3" and "stop all".
    for (const std::string& call : mCalls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}

bool RecordingSoundLibrary::IsInitialised() const
{
    std::lock_guard lock(mMutex);
    return mInitialised;
}

bool RecordingSoundLibrary::IsPausedAll() const
{
    std::lock_guard lock(mMutex);
    return mPausedAll;
}

const RecordingSoundLibrary::Sample* RecordingSoundLibrary::FindSample(int sample) const
{
    std::lock_guard lock(mMutex);
    auto it = mSamples.find(sample);
    // The pointer outlives the lock. Adding samples does not move map entries, but unloading this
    // one or calling Free leaves it dangling.
    return it == mSamples.end() ? nullptr : &it->second;
}

const RecordingSoundLibrary::Channel* RecordingSoundLibrary::FindChannel(int channel) const
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    return it == mChannels.end() ? nullptr : &it->second;
}

bool RecordingSoundLibrary::IsAudible(int channel) const
{
    std::lock_guard lock(mMutex);
    auto it = mChannels.find(channel);
    return it != mChannels.end() && !it->second.channelPaused && !it->second.samplePaused && !mPausedAll;
}

std::vector<int> RecordingSoundLibrary::LiveChannels() const
{
    std::lock_guard lock(mMutex);
    std::vector<int> result;
    // The map is ordered by id and ids only grow, so the result runs from the oldest channel to
    // the newest.
    for (const auto& [id, channel] : mChannels)
        result.push_back(id);
    return result;
}

int RecordingSoundLibrary::LoadedSampleCount() const
{
    std::lock_guard lock(mMutex);
    return static_cast<int>(mSamples.size());
}

void RecordingSoundLibrary::FinishChannel(int channel)
{
    std::lock_guard lock(mMutex);
    // Leaves no line in the log, since the end of a sample is not something the game asked for.
    mChannels.erase(channel);
}

void RecordingSoundLibrary::RejectPath(const std::string& path)
{
    std::lock_guard lock(mMutex);
    // Affects later loads only; a sample already loaded from this path stays.
    mRejected.push_back(path);
}
