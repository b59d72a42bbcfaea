#pragma once

// Plays the ".anm" clips of one item part on timer 1 of an effect named "KtAnimController":
// finds a clip by name or one of its numbered variants at random, keeps the frame index in step
// with the timeline, seeks and holds frames, and tells its owner when a running clip is stopped.

#include "engine/graphics/SharedImage.h"
#include "game/effects/KtEffect.h"
#include "game/ui/AnimClipFile.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KtAnimController;

// The controller's owner (an item part) hears of a clip stopped while its timeline still ran.
class KtAnimControllerOwner
{
public:
    // An owner that does not override it is not told.
    virtual void OnAnimClipFinished(KtAnimController& controller) {}

protected:
    ~KtAnimControllerOwner() = default;
};

class KtAnimController
{
public:
    enum State
    {
        kIdle = 0,
        kPlaying = 1,
        kHeld = 2,
        kStopped = 3,
    };

    // Gives a clip's picture by file name (the application's shared images by default).
    using ImageSource = std::function<Kesto::SharedImageHandle(const std::string& file)>;

    explicit KtAnimController(KtAnimControllerOwner* owner);
    ~KtAnimController();
    KtAnimController(const KtAnimController&) = delete;
    KtAnimController& operator=(const KtAnimController&) = delete;

    // Reads "anm\NAME.anm". False (one ERROR line for a malformed file) when it does not load.
    bool Load(const std::string& name);
    // The same from the file's bytes.
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& sourceName);
    // Fetches the picture of every clip now instead of when the clip first plays, so playing
    // one later reads no file.
    void LoadAllImages();
    // Starts the clip of that exact name, else one of NAME01..NAME09 at random.
    bool Play(const std::string& name, bool keepTime);
    // Starts a variant of that name keeping the timeline's time; nothing without variants.
    void SwitchClip(const std::string& name);
    // Ends a playing or held clip (owner told when its timeline still ran). False otherwise.
    bool Stop();
    // One update step (playing only): advances the effect by the frame step, settles a reached
    // seek, and reports (then clears) the event flag. Leaves event alone in other states.
    void Update(bool& event);
    bool Pause();
    bool Resume();
    // Holds the frame once the timeline reaches it; only 0 <= frame < frame count.
    void SeekFrame(int frame);
    void CancelSeek();

    const KtAnimClip* GetCurrentClip() const;
    const KtAnimFrame* GetCurrentFrameData() const;
    // Frame count / rate of the current clip in seconds; 0 without one or for a still.
    float GetClipDuration() const;

    // While on, the clip shows the point at the fraction value of its length instead of running.
    void SetStageDisplay(bool on) { mStageDisplay = on; }
    void SetStageValue(float value) { mStageValue = value; }
    bool IsStageDisplay() const { return mStageDisplay; }
    float GetStageValue() const { return mStageValue; }

    void SetImageSource(ImageSource source) { mImageSource = std::move(source); }
    int GetFrame() const { return mFrame; }
    int GetState() const { return mState; }
    int GetClipIndex() const { return mClipIndex; }
    int GetSeekTarget() const { return mSeekTarget; }
    bool IsLoaded() const { return mLoaded; }
    const KtAnimClipFile& GetFile() const { return mFile; }
    // The indices of the clips whose name contains the text, in file order.
    const std::vector<int>& ClipsNamedWith(const std::string& text) const;
    // Fetches the pictures not yet loaded of the clips whose name contains the text (the owner
    // loads them per skin and orientation), in file order.
    void LoadImagesNamedWith(const std::string& text);
    // Empties every clip's picture slot, handing each picture it held to the keeper first; a
    // clip fetches its picture again when it next plays or is loaded by name.
    void ReleaseImages(const std::function<void(Kesto::SharedImageHandle&&)>& keeper);
    // A picture through the image source; an empty handle without one.
    Kesto::SharedImageHandle LoadImage(const std::string& file) const
    {
        return mImageSource ? mImageSource(file) : Kesto::SharedImageHandle();
    }
    KtEffect* GetEffect() const { return mEffect.get(); }
    KtTimer* GetTimer() const { return mTimer; }

private:
    int PickVariant(const std::string& name) const;
    int FindClip(const std::string& name) const;
    void StartClip(int index, bool keepTime);
    // Lets go of every clip's picture (the file is replaced or the controller goes).
    void DropImages();

    KtAnimControllerOwner* mOwner;
    KtAnimClipFile mFile;
    // The clips whose name contains a text, and whether all their pictures are loaded.
    struct NamedClips
    {
        std::vector<int> clips;
        bool imagesLoaded = false;
    };
    NamedClips& FindNamedClips(const std::string& text) const;

    // Each clip name's first clip in the file, and the clips found for a text in their names:
    // both made again whenever the file is loaded.
    std::unordered_map<std::string, int> mClipByName;
    mutable std::map<std::string, NamedClips> mNamedClips;
    bool mLoaded = false;
    int mClipIndex = -1;
    std::map<std::string, std::vector<int>> mVariants;
    int mState = kIdle;
    int mFrame = 0;
    std::unique_ptr<KtEffect> mEffect;
    // The effect's timer 1, which runs the clips (the effect's timers never change).
    KtTimer* mTimer = nullptr;
    bool mEventFlag = false;
    int mSeekTarget = -1;
    bool mStageDisplay = false;
    float mStageValue = 0.0f;
    ImageSource mImageSource;
};
