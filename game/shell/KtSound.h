#pragma once
// One sound effect of "cfg\cfg.xml" and the process-wide tables the sound manager keeps:
// sounds by name, group ids by group name, and the volume new effect channels start with.

#include "game/shell/XmlHelpers.h"

#include <map>
#include <memory>
#include <string>

class KtSound
{
public:
    KtSound() = default;
    ~KtSound();
    KtSound(const KtSound&) = delete;
    KtSound& operator=(const KtSound&) = delete;

    // Reads name, group, path and loop, finds or makes the group id and, with a device, loads
    // the sample. Returns the sound's name.
    const std::string& Load(XmlNode element);

    // Fire and forget: a new channel that runs to its end.
    void Play();
    // A new channel for the sample in the sound's group at the effect volume; 0 without one.
    int StartChannel(bool loop) const;

    // Counted pause and resume of every channel of the sample; they nest.
    void Pause();
    void Resume();
    // Stops every channel of the sample.
    void Stop();

    int GetSample() const { return mSample; }
    const std::string& GetName() const { return mName; }
    const std::string& GetPath() const { return mPath; }
    int GetGroup() const { return mGroup; }
    bool IsLooped() const { return mLoop; }
    int GetPauseCount() const { return mPauseCount; }

private:
    int mSample = 0;
    std::string mName;
    std::string mPath;
    int mGroup = 0;
    bool mLoop = false;
    int mPauseCount = 0;
};

struct SoundTables
{
    std::map<std::string, std::unique_ptr<KtSound>> sounds;
    std::map<std::string, int> groups;
    int lastGroupId = 0;
    int soundVolume = 100; // every effect channel starts with it
};

// The tables of the process; empty at start.
SoundTables& GetSoundTables();
