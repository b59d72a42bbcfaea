#include "game/shell/KtTracks.h"

#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"

void KtTracks::Play()
{
    current_ = NextTrack();
    if (current_ == nullptr)
        return;
    Log("KtTracks::Play: Current track is '%s'", current_->GetPath().c_str());
    current_->Play(true);
}

void KtTracks::Stop()
{
    if (current_ == nullptr)
        return;
    Log("KtTracks::Stop: Current track is '%s'", current_->GetPath().c_str());
    current_->Stop(true);
    current_ = nullptr;
}

void KtTracks::Resume()
{
    if (current_ == nullptr)
        return;
    Log("KtTracks::Resume: Current track is '%s'", current_->GetPath().c_str());
    current_->Pause(false);
}

void KtTracks::Pause()
{
    if (current_ == nullptr)
        return;
    Log("KtTracks::Pause: Current track is '%s'", current_->GetPath().c_str());
    current_->Pause(true);
}

void KtTracks::AddTrack(std::unique_ptr<KtMusicTrack> track) { tracks_.push_back(std::move(track)); }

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
    for (const auto& track : tracks_)
        track->Update(elapsedMs);
}

KtMusicTrack* KtTracksStepByStep::NextTrack()
{
    if (tracks_.empty())
        return nullptr;
    if (nextIndex_ >= tracks_.size())
        nextIndex_ = 0;
    return tracks_[nextIndex_++].get();
}

void KtTracksRandom::AddTrack(std::unique_ptr<KtMusicTrack> track)
{
    pool_.push_back(track.get());
    KtTracks::AddTrack(std::move(track));
}

KtMusicTrack* KtTracksRandom::NextTrack()
{
    if (tracks_.empty())
        return nullptr;
    if (tracks_.size() == 1)
        return tracks_.front().get();
    if (pool_.size() == 1) {
        // The last of a pass; the next pass leaves it out of its first pick.
        KtMusicTrack* last = pool_.front();
        pool_.clear();
        for (const auto& track : tracks_)
            if (track.get() != last)
                pool_.push_back(track.get());
        return last;
    }
    float r = 0.0f;
    do {
        r = static_cast<float>(NextGameRandom()) / 32767.0f;
    } while (r == 1.0f);
    auto index = static_cast<std::size_t>(r * static_cast<float>(pool_.size()));
    KtMusicTrack* picked = pool_[index];
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(index));
    return picked;
}

void KtTracksSync::LogTracks(const char* operation) const
{
    std::string list = "\n";
    for (const auto& track : tracks_)
        list += "'" + track->GetPath() + "'\n";
    Log("\nKtTracksSync::%s: The tracks are %s", operation, list.c_str());
}

void KtTracksSync::Play()
{
    LogTracks("Play");
    for (const auto& track : tracks_)
        track->Play(true);
    current_ = tracks_.empty() ? nullptr : tracks_.front().get();
}

void KtTracksSync::Stop()
{
    LogTracks("Stop");
    for (const auto& track : tracks_)
        track->Stop(true);
    current_ = nullptr;
}

void KtTracksSync::Resume()
{
    LogTracks("Resume");
    for (const auto& track : tracks_)
        track->Pause(false);
}

void KtTracksSync::Pause()
{
    LogTracks("Pause");
    for (const auto& track : tracks_)
        track->Pause(true);
}

KtMusicTrack* KtTracksSync::NextTrack() { return tracks_.empty() ? nullptr : tracks_.front().get(); }
