#pragma once
// A music stream: the tracks of one "music/stream" element of "cfg\cfg.xml" and the rule that
// picks the track a start plays: the next in list order ("stepbystep"), a random one never
// the same twice in a row ("random"), or all together ("sync").

#include "game/shell/KtMusicTrack.h"

#include <memory>
#include <string>
#include <vector>

class KtTracks
{
public:
    virtual ~KtTracks() = default;

    // Picks the next track and fades it in.
    virtual void Play();
    // Fades the current track out.
    virtual void Stop();
    virtual void Resume();
    virtual void Pause();
    virtual void AddTrack(std::unique_ptr<KtMusicTrack> track);
    // The track the next start plays, or null.
    virtual KtMusicTrack* NextTrack() = 0;

    // "random", "sync" or "stepbystep"; null for any other type.
    static std::unique_ptr<KtTracks> Create(const std::string& type);

    // Advances the fades of every track.
    void Update(int elapsedMs);

    const std::vector<std::unique_ptr<KtMusicTrack>>& GetTracks() const { return mTracks; }
    KtMusicTrack* GetCurrent() const { return mCurrent; }

protected:
    std::vector<std::unique_ptr<KtMusicTrack>> mTracks;
    KtMusicTrack* mCurrent = nullptr;
};

class KtTracksStepByStep final : public KtTracks
{
public:
    KtMusicTrack* NextTrack() override;

private:
    std::size_t mNextIndex = 0;
};

class KtTracksRandom final : public KtTracks
{
public:
    void AddTrack(std::unique_ptr<KtMusicTrack> track) override;
    KtMusicTrack* NextTrack() override;

private:
    std::vector<KtMusicTrack*> mPool; // not yet played in this pass
};

class KtTracksSync final : public KtTracks
{
public:
    void Play() override;
    void Stop() override;
    void Resume() override;
    void Pause() override;
    KtMusicTrack* NextTrack() override;

private:
    void LogTracks(const char* operation) const;
};
