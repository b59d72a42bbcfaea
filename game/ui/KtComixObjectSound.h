#pragma once

// A cutscene's sound or music object: a sound of the sound manager played on a channel of its
// own (owned), or the single track of a music stream (not owned).

#include "game/ui/KtComixObject.h"

#include <memory>

class KtMusicTrack;
class KtSoundInstance;
struct ProfileHeader;

class KtComixObjectSound : public KtComixObject
{
public:
    explicit KtComixObjectSound(bool music);
    ~KtComixObjectSound() override;

    // "sound_id": a sound name (sound) or a stream with exactly one track (music).
    void Load(ComixScene& scene, XmlNode element) override;
    KtComixObjectSound* AsSound() override { return this; }
    void Stop() override;

    // Plays the sound or track (music without fade), or stops it.
    void SetPlaying(bool on);
    void SetPan(float pan);
    // 0 while muted; else volume x the sound (or music) volume / 100.
    void SetVolume(float volume);

    bool IsMusic() const { return mMusic; }
    const std::string& GetSoundId() const { return mSoundId; }
    KtSoundInstance* GetInstance() const { return mInstance.get(); }
    KtMusicTrack* GetTrack() const { return mTrack; }

private:
    bool mMusic;
    std::string mSoundId;
    std::unique_ptr<KtSoundInstance> mInstance;
    KtMusicTrack* mTrack = nullptr;
    const ProfileHeader* mOptions = nullptr;
};
