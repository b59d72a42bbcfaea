/*
 * Decides which tracks of a stream sound when it starts, and passes stop, pause and resume to
 * them. The base class handles one track at a time: Play asks the derived NextTrack and remembers
 * the answer in mCurrent for the later calls. The sync stream overrides these to act on all its
 * tracks. Calling NextTrack moves the step-by-step and random orders on, so it is no way to peek
 * at what comes next.
 */
#include "game/shell/KtTracks.h"

#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"

void KtTracks::Play()
{
    mCurrent = NextTrack();
    if (mCurrent == nullptr)
        return;
    Log("KtTracks::Play: Current track is '%s'", mCurrent->GetPath().c_str());
    mCurrent->Play(true);
}

void KtTracks::Stop()
{
    if (mCurrent == nullptr)
        return;
    Log("KtTracks::Stop: Current track is '%s'", mCurrent->GetPath().c_str());
    mCurrent->Stop(true);
    // The track goes on fading out without being current; Pause and Resume no longer reach it.
    mCurrent = nullptr;
}

void KtTracks::Resume()
{
    if (mCurrent == nullptr)
        return;
    Log("KtTracks::Resume: Current track is '%s'", mCurrent->GetPath().c_str());
    mCurrent->Pause(false);
}

void KtTracks::Pause()
{
    if (mCurrent == nullptr)
        return;
    Log("KtTracks::Pause: Current track is '%s'", mCurrent->GetPath().c_str());
    mCurrent->Pause(true);
}

void KtTracks::AddTrack(std::unique_ptr<KtMusicTrack> track)
{
    mTracks.push_back(std::move(track));
}

std::unique_ptr<KtTracks> KtTracks::Create(const std::string& type)
{
    if (type == "random")
        return std::make_unique<KtTracksRandom>();
    if (type == "sync")
        return std::make_unique<KtTracksSync>();
    if (type == "stepbystep")
        return std::make_unique<KtTracksStepByStep>();
    return nullptr;
}

void KtTracks::Update(int elapsedMs)
{
    // Covers all tracks, not just mCurrent, since stopped ones still have a fade-out to finish.
    for (const auto& track : mTracks)
        track->Update(elapsedMs);
}

KtMusicTrack* KtTracksStepByStep::NextTrack()
{
    if (mTracks.empty())
        return nullptr;
    // Wraps before the pick, not after it, so a track added after the last one was played still
    // gets its turn. Three tracks play as 0, 1, 2, 0.
    if (mNextIndex >= mTracks.size())
        mNextIndex = 0;
    return mTracks[mNextIndex++].get();
}

void KtTracksRandom::AddTrack(std::unique_ptr<KtMusicTrack> track)
{
    mPool.push_back(track.get());
    KtTracks::AddTrack(std::move(track));
}

KtMusicTrack* KtTracksRandom::NextTrack()
{
    if (mTracks.empty())
        return nullptr;
    // Leaves the pool alone: refilling it without the only track would empty it.
    if (mTracks.size() == 1)
        return mTracks.front().get();
    // With A, B and C, if B and C are picked first, A is the last and the pool becomes B and C, so
    // A cannot follow itself. Two tracks simply alternate. The pool is never left empty.
    if (mPool.size() == 1) {
        // The last of a pass; the next pass leaves it out of its first pick.
        KtMusicTrack* last = mPool.front();
        mPool.clear();
        for (const auto& track : mTracks)
            if (track.get() != last)
                mPool.push_back(track.get());
        return last;
    }
    float r = 0.0f;
    // A draw of 32767 gives exactly 1, and the index would then be one past the end of the pool.
    // For 3 tracks, 0.5 gives 1.5 and so index 1.
    do {
        r = static_cast<float>(NextGameRandom()) / 32767.0f;
    } while (r == 1.0f);
    auto index = static_cast<std::size_t>(r * static_cast<float>(mPool.size()));
    KtMusicTrack* picked = mPool[index];
    mPool.erase(mPool.begin() + static_cast<std::ptrdiff_t>(index));
    return picked;
}

void KtTracksSync::LogTracks(const char* operation) const
{
    std::string list = "\n";
    for (const auto& track : mTracks)
        list += "'" + track->GetPath() + "'\n";
    Log("\nKtTracksSync::%s: The tracks are %s", operation, list.c_str());
}

void KtTracksSync::Play()
{
    LogTracks("Play");
    for (const auto& track : mTracks)
        track->Play(true);
    // The first track stands for the whole group in GetCurrent; the other methods here do not
    // depend on it.
    mCurrent = mTracks.empty() ? nullptr : mTracks.front().get();
}

void KtTracksSync::Stop()
{
    LogTracks("Stop");
    // Stopping twice changes nothing, as each track skips voices already fading out.
    for (const auto& track : mTracks)
        track->Stop(true);
    mCurrent = nullptr;
}

void KtTracksSync::Resume()
{
    LogTracks("Resume");
    for (const auto& track : mTracks)
        track->Pause(false);
}

void KtTracksSync::Pause()
{
    LogTracks("Pause");
    for (const auto& track : mTracks)
        track->Pause(true);
}

KtMusicTrack* KtTracksSync::NextTrack()
{
    return mTracks.empty() ? nullptr : mTracks.front().get();
}
