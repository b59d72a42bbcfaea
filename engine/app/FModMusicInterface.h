#pragma once
// The module-music interface: module songs and decoded sample songs by song id, each with its
// own volume and fade, under a master volume; samples are decoded once into a cache of WAV
// files in the application-data folder's "cached/" folder. It plays through a music backend
// of the platform layer (SDL2_mixer in the program, a recording one in tests).
#include "engine/app/MusicInterface.h"

#include <map>
#include <memory>
#include <string>

namespace Kesto {

namespace Platform {
class MusicBackend;
}

class FModMusicInterface : public MusicInterface
{
public:
    // One song: a module or a sample (backend handles, 0 when absent) and its fade state.
    struct SongSlot
    {
        int mSample = 0;
        int mModule = 0;
        double mVolume = 0;
        // Added to the volume by every Update: positive fades in, negative fades out.
        double mFadeStep = 0;
        double mMaxVolume = 1.0;
        bool mStopWhenSilent = false;
        // A sample song loops.
        bool mLoop = false;
    };

    explicit FModMusicInterface(std::unique_ptr<Platform::MusicBackend> backend);
    // Stops every song, then frees them.
    ~FModMusicInterface() override;

    bool LoadSong(int songId, const char* fileName) override;
    void PlaySong(int songId, int startOffset, bool noLoop) override;
    void StopSong(int songId) override;
    void PauseSong(int songId) override;
    void ResumeSong(int songId) override;
    void StopAllSongs() override;
    void FadeInSong(int songId, int startOffset, double fadeSpeed, bool noLoop) override;
    void FadeOutSong(int songId, bool stopWhenSilent, double fadeSpeed) override;
    void FadeOutAllSongs(bool stopWhenSilent, double fadeSpeed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsSongPlaying(int songId) override;
    void SetMasterVolume(double volume) override;
    void Update() override;

    // introFile and loopFile are sample names without extension; the intro plays once, then the
    // loop part repeats. False when either cannot be loaded or their formats differ.
    virtual bool LoadLoopedSample(int songId, const char* introFile, const char* loopFile, bool loop);
    // file is a sample name without extension (the ".ogg" is added).
    virtual bool LoadSampleSong(int songId, const char* file, bool loop);

    // The decoded sample of name + ".ogg", from the cache when a sound cache file exists, else
    // decoded and written to the cache. A backend handle, or 0.
    int LoadCachedSample(const std::string& name);
    // The cache file of a sample name; "" without an application-data folder.
    static std::string CachePath(const std::string& name);

    const std::map<int, SongSlot>& GetSongs() const { return mSongs; }
    Platform::MusicBackend& GetBackend() { return *mBackend; }

    double mMasterVolume = 1.0;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;

private:
    SongSlot* Find(int songId);
    // Sends the slot's volume to the backend.
    void ApplyVolume(int songId, const SongSlot& slot);
    void StopSlot(int songId, const SongSlot& slot);
    // Enters a new song, or frees the one just loaded when the id is taken (the old one stays).
    void Enter(int songId, const SongSlot& slot);

    std::unique_ptr<Platform::MusicBackend> mBackend;
    std::map<int, SongSlot> mSongs;
};

} // namespace Kesto
