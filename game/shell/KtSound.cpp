/*
 * Loads one effect's sample and starts, pauses and stops the channels playing it. Load turns the
 * group name into a number from the shared tables, and StartChannel passes that number and the
 * shared volume to the library for each new channel. The sound keeps no list of its channels:
 * pausing and stopping go by the sample and so reach them all.
 */
#include "game/shell/KtSound.h"

#include "engine/diag/DebugSettings.h"
#include "game/shell/GameLog.h"
#include "game/shell/SquallDevice.h"

namespace {

constexpr std::size_t kSoundAttributeBuffer = 128; // texts of up to 127 characters
constexpr int kSoundPlayFrequency = 44100;
constexpr int kSoundCentrePan = 50;

std::string ReadText(XmlNode element, const char* name)
{
    char buffer[kSoundAttributeBuffer] = {};
    XmlGetAttr(element, name, buffer, sizeof buffer);
    return buffer;
}

} // namespace

SoundTables& GetSoundTables()
{
    // Built on the first call, so sounds and managers can use the tables whatever the order of
    // static initialization.
    static SoundTables tables;
    return tables;
}

KtSound::~KtSound()
{
    // The sample goes with the sound that loaded it.
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && mSample > 0) {
        library->SampleStop(mSample);
        library->SampleUnload(mSample);
    }
}

const std::string& KtSound::Load(XmlNode element)
{
    mName = ReadText(element, "name");
    std::string groupName = ReadText(element, "group");
    mPath = ReadText(element, "path");
    mLoop = false;
    XmlGetAttrBool(element, "loop", mLoop);

    SoundTables& tables = GetSoundTables();
    auto group = tables.groups.find(groupName);
    // The counter is raised before use, so the first group gets 1 and 0 stays free to mean no
    // group. Later sounds naming the same group share its number.
    if (group == tables.groups.end())
        group = tables.groups.emplace(groupName, ++tables.lastGroupId).first;
    mGroup = group->second;

    if (SoundLibrary* library = ActiveSoundLibrary()) {
        SampleDefaults defaults;
        defaults.group = mGroup;
        mSample = library->SampleLoadFile(mPath, 0, &defaults);
    }
    return mName;
}

int KtSound::StartChannel(bool loop) const
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return 0;
    return library->SamplePlayEx(mSample, loop, mGroup, true, 0, GetSoundTables().soundVolume, kSoundPlayFrequency,
                                 kSoundCentrePan);
}

void KtSound::Play()
{
    if (ActiveSoundLibrary() == nullptr)
        return;
    // The loop flag of the element is not used here; a looped sound repeats only when played
    // through an instance, since this call keeps no channel to stop.
    int channel = StartChannel(false);
    if (DebugSettings::SoundLog())
        DebugPrint("Play2(%d): %s", channel, mPath.c_str());
}

void KtSound::Pause()
{
    // Only the step from 0 to 1 reaches the library. The count also moves without a device, so
    // pairs stay matched.
    if (mPauseCount == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->SamplePause(mSample, true);
    ++mPauseCount;
}

void KtSound::Resume()
{
    // Each call must answer an earlier Pause: after two pauses the first Resume leaves 1 and the
    // sound silent, the second reaches 0 and resumes it.
    --mPauseCount;
    if (mPauseCount == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->SamplePause(mSample, false);
}

void KtSound::Stop()
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->SampleStop(mSample);
}
