#pragma once
// Plays the game's sound effects by name. Sounds and their groups come from the "sounds/sound"
// elements of "cfg\cfg.xml"; the board pauses and resumes the group "game" with counted
// pauses, and the options set the effect volume. Every operation is silent without a device.

#include "game/shell/XmlHelpers.h"

#include <memory>
#include <string>

class KtSoundInstance;

class KtSoundManager
{
public:
    // The newest manager becomes the one GetSoundManager returns.
    KtSoundManager();
    // Unloads every sound and forgets the groups.
    ~KtSoundManager();
    KtSoundManager(const KtSoundManager&) = delete;
    KtSoundManager& operator=(const KtSoundManager&) = delete;

    // Every "sounds/sound" element below the root of "cfg\cfg.xml", in document order; a later
    // sound of a name replaces the earlier one.
    void LoadSounds(XmlNode root);

    // Fire and forget; an empty or unknown name plays nothing.
    void PlaySound(const std::string& name);
    // A new instance owning its own channel, or null for an unknown name.
    std::unique_ptr<KtSoundInstance> CreateInstance(const std::string& name);

    // The volume every new effect starts with, and of every known group now.
    void SetVolume(int volume);
    int GetVolume() const;

    // Counted pause and resume of every sound of the group; an unknown group does nothing.
    void PauseGroup(const std::string& group);
    void ResumeGroup(const std::string& group);
    // Stops every channel of every sound of the group.
    void StopGroup(const std::string& group);

    // Stops, unloads and forgets every sound.
    void UnloadAll();

    // The group id of a name, or 0 when the name is no group.
    int GetGroupId(const std::string& group) const;
};

// The application's sound manager (the newest one alive), or null.
KtSoundManager* GetSoundManager();
