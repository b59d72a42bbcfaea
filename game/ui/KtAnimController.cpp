/*
 * Plays named clips from an .anm file by running one timer of a KtEffect. Loading fills the clip
 * list; Play chooses a clip and StartClip sets the timer's length, direction and controls from the
 * clip's track. The effect holds pointers to mFrame, mEventFlag and the current track, and Update
 * advances it and passes the event flag on. mState separates playing, held and stopped, while
 * mClipIndex outlives a stop, so the last clip can still be asked for its duration.
 */
#include "game/ui/KtAnimController.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/StringUtils.h"
#include "engine/pak/PakFile.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectFunctions.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"

namespace {

constexpr int kTimer = 1;
constexpr int kFrameRange = 0;
constexpr int kClipEndPoint = 1;
constexpr int kSeekPoint = 2;

TimerControl Control(KtEffect* effect, int kind, int id, float start, float end, EffectFunction function,
                     bool active)
{
    TimerControl control;
    control.kind = kind;
    control.id = id;
    control.startTime = start;
    control.endTime = end;
    control.function = function;
    control.effect = effect;
    control.active = active;
    return control;
}

// Reads the whole file through the archive layer.
bool ReadPakFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    PakFile* file = PakOpen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    for (;;) {
        // A short read ends the loop. A file of exactly 65536 bytes therefore takes a second read,
        // which appends nothing.
        const size_t read = PakRead(chunk, 1, sizeof(chunk), file);
        bytes.insert(bytes.end(), chunk, chunk + read);
        if (read < sizeof(chunk))
            break;
    }
    PakClose(file);
    return true;
}

} // namespace

// Builds the effect with one idle timer and three inactive controls, which StartClip and SeekFrame
// later replace with real times. The effect gets the addresses of members, so the controller must
// stay at one place in memory while the effect lives.
KtAnimController::KtAnimController(KtAnimControllerOwner* owner) : mOwner(owner)
{
    mEffect = CreateEffect("KtAnimController");
    if (!mEffect)
        mEffect = std::make_unique<KtEffect>("KtAnimController");
    EffectTimerEntry entry;
    entry.index = kTimer;
    entry.state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
    entry.state.length = 0.0f;
    entry.state.direction = KtTimer::kForward;
    entry.state.type = KtTimer::kUsual;
    entry.state.running = false;
    const std::vector<TimerControl> controls[] = {{
        Control(mEffect.get(), kControlRange, kFrameRange, 0.0f, 1.0f, nullptr, false),
        Control(mEffect.get(), kControlPoint, kClipEndPoint, 0.0f, 0.0f, nullptr, false),
        Control(mEffect.get(), kControlPoint, kSeekPoint, 0.0f, 0.0f, nullptr, false),
    }};
    AddEffectTimers(*mEffect, 1, &entry, controls);
    mTimer = mEffect->GetTimer(kTimer);
    mEffect->SetParam(EffectValueSlot::kFrameIndex, &mFrame);
    mEffect->SetParam<KtAnimTrack>(EffectValueSlot::kClipTrack, nullptr);
    mEffect->SetParam(EffectValueSlot::kClipEventFlag, &mEventFlag);
    mImageSource = [](const std::string& file) {
        Kesto::KestoAppBase* app = Kesto::GetApp();
        return app ? app->GetSharedImage(file, "") : Kesto::SharedImageHandle();
    };
}

KtAnimController::~KtAnimController()
{
    // The effect goes first because it points into this object and at a clip's track.
    mEffect.reset();
    DropImages();
}

void KtAnimController::DropImages()
{
    for (KtAnimClip& clip : mFile.clips)
        clip.image.Release();
}

// The name "idle" reads anm\idle.anm. A file that cannot be opened returns false and leaves the
// loaded clips in place, though mFrame is already back at 0.
bool KtAnimController::Load(const std::string& name)
{
    mFrame = 0;
    const std::string path = Kesto::FormatString("anm\\%s.anm", name.c_str());
    std::vector<uint8_t> bytes;
    if (!ReadPakFile(path, bytes))
        return false;
    return LoadFromMemory(bytes.data(), bytes.size(), path);
}

bool KtAnimController::LoadFromMemory(const uint8_t* data, size_t size, const std::string& sourceName)
{
    mFrame = 0;
    // Parsing goes into a local file, so a parse error leaves the old clips and the effect's track
    // pointer intact.
    KtAnimClipFile file;
    std::string error;
    if (!ParseAnimClipFile(data, size, file, error)) {
        Log("ERROR: Cannot load clips '%s': %s", sourceName.c_str(), error.c_str());
        return false;
    }
    // The timeline must not point at the old clip's track once it is gone.
    mEffect->SetParam<KtAnimTrack>(EffectValueSlot::kClipTrack, nullptr);
    DropImages();
    mFile = std::move(file);
    mClipByName.clear();
    for (size_t i = 0; i < mFile.clips.size(); ++i)
        mClipByName.emplace(mFile.clips[i].name, int(i));
    // This cache and mVariants hold indexes into the old clip list and must be emptied with it.
    mNamedClips.clear();
    mLoaded = true;
    mVariants.clear();
    CancelSeek();
    // A clip index that still fits the new list is started again from its beginning; one that does
    // not is forgotten.
    if (mClipIndex >= int(mFile.clips.size()))
        mClipIndex = -1;
    if (mClipIndex >= 0)
        StartClip(mClipIndex, false);
    return true;
}

void KtAnimController::LoadAllImages()
{
    for (KtAnimClip& clip : mFile.clips) {
        if (clip.imageLoaded)
            continue;
        if (mImageSource)
            clip.image = mImageSource(clip.imageFile);
        clip.imageLoaded = true;
    }
}

int KtAnimController::FindClip(const std::string& name) const
{
    const auto found = mClipByName.find(name);
    return found == mClipByName.end() ? -1 : found->second;
}

// Finds the clips whose name contains the text anywhere and remembers the answer, an empty one
// included. The returned reference is good until the next successful load clears the cache.
KtAnimController::NamedClips& KtAnimController::FindNamedClips(const std::string& text) const
{
    auto found = mNamedClips.find(text);
    if (found == mNamedClips.end()) {
        NamedClips named;
        for (size_t i = 0; i < mFile.clips.size(); ++i)
            if (mFile.clips[i].name.find(text) != std::string::npos)
                named.clips.push_back(int(i));
        found = mNamedClips.emplace(text, std::move(named)).first;
    }
    return found->second;
}

const std::vector<int>& KtAnimController::ClipsNamedWith(const std::string& text) const
{
    return FindNamedClips(text).clips;
}

void KtAnimController::LoadImagesNamedWith(const std::string& text)
{
    // Pictures are only dropped all at once (ReleaseImages), so a text whose clips all have
    // theirs needs no look at each clip until then.
    NamedClips& named = FindNamedClips(text);
    if (named.imagesLoaded)
        return;
    for (const int index : named.clips) {
        KtAnimClip& clip = mFile.clips[size_t(index)];
        if (clip.imageLoaded)
            continue;
        clip.image = LoadImage(clip.imageFile);
        clip.imageLoaded = true;
    }
    named.imagesLoaded = true;
}

void KtAnimController::ReleaseImages(const std::function<void(Kesto::SharedImageHandle&&)>& keeper)
{
    // The keeper, if given, takes each held picture over before the handle is released. Clearing
    // the imageLoaded flags, here and in the name cache below, is what makes the pictures load
    // again on demand.
    for (KtAnimClip& clip : mFile.clips) {
        if (clip.image.GetRecord() || clip.image.HasOwnImage()) {
            if (keeper)
                keeper(std::move(clip.image));
            clip.image.Release();
        }
        clip.imageLoaded = false;
    }
    for (auto& [text, named] : mNamedClips)
        named.imagesLoaded = false;
}

int KtAnimController::PickVariant(const std::string& name) const
{
    const auto found = mVariants.find(name);
    if (found == mVariants.end() || found->second.empty())
        return -1;
    const std::vector<int>& list = found->second;
    if (list.size() == 1)
        return list[0];
    return list[size_t(RandInt(0, int(list.size()) - 1))];
}

// An exact clip name wins. Otherwise the numbered variants are listed once, from 01 up to 09 and
// only to the first gap: with idle01, idle02 and idle04, "idle" chooses between the first two. A
// name that yields nothing returns false before Stop, so the current clip plays on.
bool KtAnimController::Play(const std::string& name, bool keepTime)
{
    if (!mLoaded || name.empty())
        return false;
    int index = FindClip(name);
    if (index < 0) {
        if (!mVariants.count(name)) {
            std::vector<int>& list = mVariants[name];
            for (int i = 1; i <= 9; ++i) {
                const int variant = FindClip(Kesto::FormatString("%s%02d", name.c_str(), i));
                if (variant < 0)
                    break;
                list.push_back(variant);
            }
        }
        index = PickVariant(name);
        if (index < 0)
            return false;
    }
    // With keepTime the old clip is not stopped, which keeps the timer's position and sends the
    // owner no finish call.
    if (!keepTime)
        Stop();
    StartClip(index, keepTime);
    mState = kPlaying;
    return true;
}

// Looks only in the variant lists that Play builds, so a name without such a list changes nothing.
// The time is kept and mState is left alone.
void KtAnimController::SwitchClip(const std::string& name)
{
    const int index = PickVariant(name);
    if (index >= 0)
        StartClip(index, true);
}

void KtAnimController::StartClip(int index, bool keepTime)
{
    KtTimer* timer = GetTimer();
    if (!timer || index < 0 || index >= int(mFile.clips.size()))
        return;
    double start = 0.0;
    if (keepTime)
        start = timer->mTime;
    else
        mFrame = 0;
    KtAnimClip& clip = mFile.clips[size_t(index)];
    if (!clip.imageLoaded) {
        if (mImageSource)
            clip.image = mImageSource(clip.imageFile);
        clip.imageLoaded = true;
    }
    const KtAnimTrack& track = clip.track;
    // 30 frames at a rate of 15 last 2 seconds. A single frame or a rate of 0 gives length 0, and
    // the timer then does not run: the clip is a still.
    const float length =
        track.rate != 0 && track.frameCount > 1 ? float(track.frameCount) / float(track.rate) : 0.0f;
    // A kept time beyond the new clip's end starts it over: 1.5 seconds carried into a 1-second
    // clip becomes 0.
    if (keepTime && start > length)
        start = 0.0;
    TimerState state;
    state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
    state.length = length;
    state.type = track.playMode == KtAnimTrack::kLoop ? KtTimer::kCycle : KtTimer::kUsual;
    state.direction = track.playMode == KtAnimTrack::kOnceBackward ? KtTimer::kBackward : KtTimer::kForward;
    state.running = length > 0.0f;
    timer->SetState(state);
    if (keepTime)
        timer->mTime = start;
    KtEffect* effect = mEffect.get();
    timer->ReplaceControl(
        Control(effect, kControlRange, kFrameRange, 0.0f, length, AnimCtrlFrameByProgress, length > 0.0f));
    // The end point is active only for clips that do not loop and have a length to run through.
    timer->ReplaceControl(
        Control(effect, kControlPoint, kClipEndPoint, length, 0.0f, AnimCtrlClipEnd,
                track.playMode != KtAnimTrack::kLoop && track.frameCount > 1 && length > 0.0f));
    // The effect now points into mFile, which is why LoadFromMemory clears this slot before it
    // replaces the clips.
    mEffect->SetParam(EffectValueSlot::kClipTrack, &clip.track);
    mClipIndex = index;
}

bool KtAnimController::Stop()
{
    if (mState != kPlaying && mState != kHeld)
        return false;
    CancelSeek();
    KtTimer* timer = GetTimer();
    if (mState != kStopped) {
        // The state changes before the owner is called, so a Stop from inside the callback returns
        // at once. A held clip has its timer off and stops without the call.
        mState = kStopped;
        if (timer && timer->IsRunning() && mOwner)
            mOwner->OnAnimClipFinished(*this);
    }
    if (timer) {
        timer->Rewind();
        timer->SetControlActive(kFrameRange, false);
        timer->SetControlActive(kClipEndPoint, false);
        timer->SetControlActive(kSeekPoint, false);
        timer->SetRunning(false);
    }
    return true;
}

// Leaves event untouched unless a clip is playing, so the caller must set it beforehand.
void KtAnimController::Update(bool& event)
{
    if (mState != kPlaying)
        return;
    KtTimer* timer = GetTimer();
    if (mStageDisplay && timer) {
        // The stage value is a fraction of the clip, and d is the step that takes the timer there.
        // With length 2, value 0.25 and time 1.5 the difference is -1, so one length is added and
        // the timer goes 1 second forward.
        double d = double(mStageValue) * timer->GetLength() - timer->mTime;
        if (d < 0.0)
            d += timer->GetLength();
        mEffect->Update(float(d));
    } else {
        mEffect->Update(frameTime);
    }
    if (mSeekTarget >= 0 && mEventFlag && timer && mClipIndex >= 0) {
        const KtAnimTrack& track = mFile.clips[size_t(mClipIndex)].track;
        // With a seek pending, the event holds the clip at the end of the target frame: frame 4 at
        // a rate of 10 sets the time to 0.5.
        timer->mTime = track.rate > 0 ? double(mSeekTarget + 1) / track.rate : 0.0;
        timer->SetControlActive(kSeekPoint, false);
        mSeekTarget = -1;
        mState = kHeld;
        timer->SetRunning(false);
    }
    event = mEventFlag;
    // Cleared once handed out, so each event is reported a single time.
    mEventFlag = false;
}

bool KtAnimController::Pause()
{
    if (mState != kPlaying)
        return false;
    mState = kHeld;
    if (KtTimer* timer = GetTimer())
        timer->SetRunning(false);
    return true;
}

// A clip is held either by Pause or by a finished seek, and this continues it after both.
bool KtAnimController::Resume()
{
    if (mState != kHeld)
        return false;
    mState = kPlaying;
    if (KtTimer* timer = GetTimer())
        timer->SetRunning(true);
    return true;
}

// Does not jump: it places a point at the frame's time, 0.5 seconds for frame 12 at a rate of 24,
// and playback runs on until that point is met. A frame outside the track or a rate of 0 or less
// is ignored.
void KtAnimController::SeekFrame(int frame)
{
    if (mClipIndex < 0 || mClipIndex >= int(mFile.clips.size()))
        return;
    const KtAnimTrack& track = mFile.clips[size_t(mClipIndex)].track;
    if (frame < 0 || frame >= track.frameCount || track.rate <= 0)
        return;
    KtTimer* timer = GetTimer();
    if (!timer)
        return;
    timer->ReplaceControl(Control(mEffect.get(), kControlPoint, kSeekPoint, float(frame) / float(track.rate),
                                  0.0f, AnimCtrlSeekDone, true));
    mSeekTarget = frame;
}

void KtAnimController::CancelSeek()
{
    if (KtTimer* timer = GetTimer())
        timer->SetControlActive(kSeekPoint, false);
    mSeekTarget = -1;
}

// Null once stopped, even though mClipIndex still names the last clip.
const KtAnimClip* KtAnimController::GetCurrentClip() const
{
    if ((mState != kPlaying && mState != kHeld) || mClipIndex < 0 || mClipIndex >= int(mFile.clips.size()))
        return nullptr;
    return &mFile.clips[size_t(mClipIndex)];
}

const KtAnimFrame* KtAnimController::GetCurrentFrameData() const
{
    const KtAnimClip* clip = GetCurrentClip();
    if (!clip || mFrame < 0 || mFrame >= int(clip->track.frames.size()))
        return nullptr;
    return &clip->track.frames[size_t(mFrame)];
}

// Works for a stopped clip too. A one-frame clip at a rate of 10 reports 0.1 here, although
// StartClip gives its timer length 0.
float KtAnimController::GetClipDuration() const
{
    if (!mLoaded || mClipIndex < 0 || mClipIndex >= int(mFile.clips.size()))
        return 0.0f;
    const KtAnimTrack& track = mFile.clips[size_t(mClipIndex)].track;
    return track.rate != 0 ? float(track.frameCount) / float(track.rate) : 0.0f;
}
