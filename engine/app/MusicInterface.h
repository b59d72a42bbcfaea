#pragma once
// The engine's music seam. Songs are addressed by an integer id. The base plays nothing;
// the game plays its music through its own sound layer, so the application base creates a
// silent interface and only calls Update, SetMasterVolume and StopAllSongs on it.
namespace Kesto {

class MusicInterface
{
public:
    virtual ~MusicInterface() = default;

    virtual bool LoadSong(int songId, const char* fileName) { return false; }
    virtual void PlaySong(int songId, int startOffset, bool noLoop) {}
    virtual void StopSong(int songId) {}
    virtual void PauseSong(int songId) {}
    virtual void ResumeSong(int songId) {}
    virtual void StopAllSongs() {}
    virtual void FadeInSong(int songId, int startOffset, double fadeSpeed, bool noLoop) {}
    virtual void FadeOutSong(int songId, bool stopWhenSilent, double fadeSpeed) {}
    virtual void FadeOutAllSongs(bool stopWhenSilent, double fadeSpeed) {}
    virtual void SetSongVolume(int songId, double volume) {}
    virtual bool IsSongPlaying(int songId) { return false; }
    virtual void SetMasterVolume(double volume) {}
    virtual void Update() {}
};

// The interface the application base creates: silent, but loading a song succeeds.
class BassMusicInterface : public MusicInterface
{
public:
    bool LoadSong(int songId, const char* fileName) override { return true; }
};

} // namespace Kesto
