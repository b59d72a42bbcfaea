#include "game/shell/KtSound.h"

#include "engine/diag/DebugSettings.h"
#include "game/shell/GameLog.h"
#include "game/shell/SquallDevice.h"

namespace {

constexpr std::size_t kAttributeBuffer = 128;  // texts of up to 127 characters
constexpr int kPlayFrequency = 44100;
constexpr int kCentrePan = 50;

std::string ReadText(XmlNode element, const char* name)
{
    char buffer[kAttributeBuffer] = {};
    XmlGetAttr(element, name, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

SoundTables& GetSoundTables()
{
    static SoundTables tables;
    return tables;
}

KtSound::~KtSound()
{
    // The sample goes with the sound that loaded it.
    if (SoundLibrary* library = ActiveSoundLibrary(); library != nullptr && sample_ > 0) {
        library->SampleStop(sample_);
        library->SampleUnload(sample_);
    }
}

const std::string& KtSound::Load(XmlNode element)
{
    name_ = ReadText(element, "name");
    std::string groupName = ReadText(element, "group");
    path_ = ReadText(element, "path");
    loop_ = false;
    XmlGetAttrBool(element, "loop", loop_);

    SoundTables& tables = GetSoundTables();
    auto group = tables.groups.find(groupName);
    if (group == tables.groups.end())
        group = tables.groups.emplace(groupName, ++tables.lastGroupId).first;
    group_ = group->second;

    if (SoundLibrary* library = ActiveSoundLibrary()) {
        SampleDefaults defaults;
        defaults.group = group_;
        sample_ = library->SampleLoadFile(path_, 0, &defaults);
    }
    return name_;
}

int KtSound::StartChannel(bool loop) const
{
    SoundLibrary* library = ActiveSoundLibrary();
    if (library == nullptr)
        return 0;
    return library->SamplePlayEx(sample_, loop, group_, true, 0, GetSoundTables().soundVolume, kPlayFrequency,
                                 kCentrePan);
}

void KtSound::Play()
{
    if (ActiveSoundLibrary() == nullptr)
        return;
    int channel = StartChannel(false);
    if (DebugSettings::SoundLog())
        DebugPrint("Play2(%d): %s", channel, path_.c_str());
}

void KtSound::Pause()
{
    if (pauseCount_ == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->SamplePause(sample_, true);
    ++pauseCount_;
}

void KtSound::Resume()
{
    --pauseCount_;
    if (pauseCount_ == 0)
        if (SoundLibrary* library = ActiveSoundLibrary())
            library->SamplePause(sample_, false);
}

void KtSound::Stop()
{
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->SampleStop(sample_);
}
