/*
 * Finds effects by name and passes group commands on to each sound of the group. The manager has
 * no data of its own: sounds, group numbers and volume are in the process-wide tables that KtSound
 * also uses. LoadSounds fills them, the destructor empties all but the volume, and a later manager
 * therefore starts with the volume set last.
 */
#include "game/shell/KtSoundManager.h"

#include "game/shell/KtSound.h"
#include "game/shell/KtSoundInstance.h"
#include "game/shell/SquallDevice.h"

namespace {

KtSoundManager* currentManager = nullptr;

template <typename Action> void ForEachSoundOfGroup(const std::string& group, Action action)
{
    SoundTables& tables = GetSoundTables();
    auto id = tables.groups.find(group);
    if (id == tables.groups.end())
        return;
    // Groups hold no member list, so every loaded sound is compared by group number.
    for (auto& [name, sound] : tables.sounds)
        if (sound->GetGroup() == id->second)
            action(*sound);
}

} // namespace

KtSoundManager::KtSoundManager()
{
    currentManager = this;
}

KtSoundManager::~KtSoundManager()
{
    // Sounds go before the groups: once numbering restarts at 1, a sound still loaded would carry
    // a number that a different group could receive.
    UnloadAll();
    SoundTables& tables = GetSoundTables();
    tables.groups.clear();
    tables.lastGroupId = 0;
    if (currentManager == this)
        currentManager = nullptr;
}

KtSoundManager* GetSoundManager()
{
    return currentManager;
}

void KtSoundManager::LoadSounds(XmlNode root)
{
    XmlForEachNode(root, "sounds/sound", [](XmlNode element) {
        auto sound = std::make_unique<KtSound>();
        std::string name = sound->Load(element);
        // Replacing a sound of the same name destroys the old one, which stops its channels;
        // instances made from it must not be played afterwards.
        GetSoundTables().sounds[name] = std::move(sound);
        return true;
    });
}

void KtSoundManager::PlaySound(const std::string& name)
{
    if (name.empty())
        return;
    SoundTables& tables = GetSoundTables();
    if (auto sound = tables.sounds.find(name); sound != tables.sounds.end())
        sound->second->Play();
}

std::unique_ptr<KtSoundInstance> KtSoundManager::CreateInstance(const std::string& name)
{
    SoundTables& tables = GetSoundTables();
    auto sound = tables.sounds.find(name);
    if (sound == tables.sounds.end())
        return nullptr;
    // The instance points into the table, so it depends on the sound staying loaded.
    return std::make_unique<KtSoundInstance>(*sound->second);
}

void KtSoundManager::SetVolume(int volume)
{
    SoundTables& tables = GetSoundTables();
    // Stored even without a device, for channels started later. The loop below leaves music alone,
    // because table numbers start at 1 and the music group is -1.
    tables.soundVolume = volume;
    if (SoundLibrary* library = ActiveSoundLibrary())
        for (const auto& [name, id] : tables.groups)
            library->ChannelGroupSetVolume(id, volume);
}

int KtSoundManager::GetVolume() const
{
    return GetSoundTables().soundVolume;
}

void KtSoundManager::PauseGroup(const std::string& group)
{
    // The count is kept per sound, so the matching ResumeGroup should meet the same set of sounds.
    ForEachSoundOfGroup(group, [](KtSound& sound) { sound.Pause(); });
}

void KtSoundManager::ResumeGroup(const std::string& group)
{
    ForEachSoundOfGroup(group, [](KtSound& sound) { sound.Resume(); });
}

void KtSoundManager::StopGroup(const std::string& group)
{
    ForEachSoundOfGroup(group, [](KtSound& sound) { sound.Stop(); });
}

void KtSoundManager::UnloadAll()
{
    // Group numbers are kept, so sounds loaded next get the same number for the same group name.
    GetSoundTables().sounds.clear();
}

int KtSoundManager::GetGroupId(const std::string& group) const
{
    const SoundTables& tables = GetSoundTables();
    auto id = tables.groups.find(group);
    return id == tables.groups.end() ? 0 : id->second;
}
