#pragma once
// One music file of a stream. A play starts a looped channel in the music group, at volume 0
// rising to the music volume over one second when faded in; a faded stop lowers it to 0 over
// two seconds, then stops the channel. Each channel keeps its own fade level, so a fade-out
// that is still running when the track starts again ends only its own old channel. Fades
// advance in Update, called from the main loop.

#include <string>
#include <vector>

class KtMusicTrack
{
public:
    explicit KtMusicTrack(std::string path) : mPath(std::move(path)) {}
    // Stops the track's channels and unloads its sample.
    ~KtMusicTrack();
    KtMusicTrack(const KtMusicTrack&) = delete;
    KtMusicTrack& operator=(const KtMusicTrack&) = delete;

    // Loads the sample when needed and starts a new channel; with fade it rises from silence,
    // without it plays at volume 100 at once.
    void Play(bool fade);
    // With fade, every channel still sounding fades out from where it stands; without, they
    // stop at once and the sample stays loaded.
    void Stop(bool fade);
    // Pauses or resumes the current channel.
    void Pause(bool on);
    void SetPan(float pan);
    void SetVolume(int volume);

    // Advances the fades by the elapsed milliseconds: a fade-in step every 50 ms, a fade-out
    // step every 100 ms, 20 steps from silence to full.
    void Update(int elapsedMs);

    const std::string& GetPath() const { return mPath; }
    int GetSample() const { return mSample; }
    int GetChannel() const { return mChannel; }
    // The fade level 0..1 of the current channel (1 without one).
    float GetLevel() const;
    // How many channels of the track are still playing or fading out.
    int GetVoiceCount() const { return static_cast<int>(mVoices.size()); }

private:
    enum class Fade
    {
        None,
        In,
        Out
    };
    struct Voice
    {
        int channel = 0;
        int steps = 0; // the fade level in twentieths
        Fade fade = Fade::None;
        int sinceStepMs = 0;
    };

    void StepFade(Voice& voice);
    void StopVoice(std::size_t index);

    std::string mPath;
    int mSample = 0;
    int mChannel = 0; // the channel of the latest play, 0 once it stopped
    std::vector<Voice> mVoices;
};
