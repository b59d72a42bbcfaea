#pragma once
// A sound that owns one channel: a worker's work loop, the heroine's steps, a cutscene sound.
// It can be played again, paused and resumed (counted, so pauses nest) and stopped; the
// channel stops when the instance is destroyed.

#include <memory>

class KtSound;

class KtSoundInstance
{
public:
    explicit KtSoundInstance(const KtSound& sound) : mSound(&sound) {}
    ~KtSoundInstance();
    KtSoundInstance(const KtSoundInstance&) = delete;
    KtSoundInstance& operator=(const KtSoundInstance&) = delete;

    // Starts the channel again while it still exists, otherwise a new channel.
    void Play();
    void Stop();
    void Pause();
    void Resume();
    // Pan and volume 0..100 of the channel, truncated to whole numbers.
    void SetPan(float pan);
    void SetVolume(float volume);

    int GetChannel() const { return mChannel; }
    int GetPauseCount() const { return mPauseCount; }

private:
    const KtSound* mSound;
    int mChannel = 0;
    int mPauseCount = 0;
};

// Stops the instance's channel and frees it.
void DeleteSoundInstance(std::unique_ptr<KtSoundInstance>& instance);
