#pragma once
// The game's music: named streams from the "music/stream" elements of "cfg\cfg.xml", exactly
// one of them current. Changing the stream fades the old one out and the new one in; the fades
// advance in Update, which the main loop calls once per update step.

#include "game/shell/KtTracks.h"
#include "game/shell/XmlHelpers.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class KtMusic
{
public:
    // The newest music manager becomes the one GetMusic returns.
    KtMusic();
    ~KtMusic();
    KtMusic(const KtMusic&) = delete;
    KtMusic& operator=(const KtMusic&) = delete;

    // Reads every "music/stream" element below the root. False, with one log line, at the
    // first stream without a name, with a name already read, or with a track without a path
    // (the streams read before it stay); a stream of an unknown type is skipped. It runs on the
    // loading thread while the main loop updates: the streams join the manager only once read.
    bool LoadMusic(XmlNode root);

    // Stops the current stream and starts the stream ID; an unknown ID changes nothing, the
    // empty ID only stops; the current ID starts its stream again.
    void Change(const std::string& id);

    // The music volume 0..100 the fades lead to; also sets every music channel now.
    static void SetVolume(int volume);
    static int GetVolume();

    // The only track of the stream ID, or null when the stream has none or several.
    KtMusicTrack* GetSingleTrack(const std::string& id) const;

    // Advances every fade by the elapsed milliseconds (the main loop's update step).
    void Update(int elapsedMs);

    const std::string& GetCurrentId() const { return mCurrentId; }
    KtTracks* FindStream(const std::string& id) const;

private:
    // The stream ID, or null; the caller holds mStreamsLock.
    KtTracks* FindStreamLocked(const std::string& id) const;

    std::string mCurrentId;
    // Guards mStreams: the loading thread adds to it while the main loop updates the fades.
    mutable std::mutex mStreamsLock;
    std::map<std::string, std::unique_ptr<KtTracks>> mStreams;
};

// The application's music manager (the newest one alive), or null.
KtMusic* GetMusic();
