/*
 * Builds named streams of tracks from XML, switches between them and drives their fades. LoadMusic
 * fills a map of its own first and merges it into mStreams under mStreamsLock, so Change and
 * Update meet only finished streams. Change stops the stream named by mCurrentId and starts
 * another; both can then sound until Update has carried the old fade-out to its end. The volume
 * lives outside the class, as the tracks read it through a static method at each fade step.
 */
#include "game/shell/KtMusic.h"

#include "game/shell/GameLog.h"
#include "game/shell/SquallDevice.h"

#include <atomic>

namespace {

KtMusic* currentMusic = nullptr;
// Read by the fades, written by the options and the profile.
std::atomic<int> musicVolume{100};

constexpr int kMusicGroup = -1;
constexpr std::size_t kAttributeBuffer = 128; // texts of up to 127 characters

} // namespace

KtMusic::KtMusic()
{
    currentMusic = this;
}

KtMusic::~KtMusic()
{
    // A newer manager may have taken the pointer already; clearing it regardless would make
    // GetMusic return null while that one is alive.
    if (currentMusic == this)
        currentMusic = nullptr;
}

KtMusic* GetMusic()
{
    return currentMusic;
}

bool KtMusic::LoadMusic(XmlNode root)
{
    bool complete = true;
    std::map<std::string, std::unique_ptr<KtTracks>> streams;
    XmlForEachNode(root, "music/stream", [this, &complete, &streams](XmlNode element) {
        char name[kAttributeBuffer] = {};
        if (!XmlGetAttr(element, "name", name, sizeof name)) {
            Log("KtMusic::LoadMusic failed. Stream node has no name");
            complete = false;
            return false;
        }
        // Two lookups, because the streams of this load are not in mStreams yet. FindStream takes
        // mStreamsLock itself and the mutex is not recursive, so this loop must run without
        // holding it.
        if (streams.count(name) != 0 || FindStream(name) != nullptr) {
            Log("KtMusic::LoadMusic failed. Stream node with name '%s' already exists", name);
            complete = false;
            return false;
        }
        char type[kAttributeBuffer] = "stepbystep";
        XmlGetAttr(element, "type", type, sizeof type);
        std::unique_ptr<KtTracks> stream = KtTracks::Create(type);
        if (!stream) {
            Log("KtMusic::LoadMusic failed. Stream node with name '%s' has wrong type '%s'", name, type);
            return true;
        }
        for (XmlNode trackElement : element.children("track")) {
            char path[kAttributeBuffer] = {};
            if (!XmlGetAttr(trackElement, "path", path, sizeof path)) {
                Log("KtMusic::LoadMusic failed. Stream node '%s' has a track without path", name);
                complete = false;
                return false;
            }
            stream->AddTrack(std::make_unique<KtMusicTrack>(path));
        }
        streams.emplace(name, std::move(stream));
        return true;
    });
    const std::lock_guard<std::mutex> lock(mStreamsLock);
    mStreams.merge(streams);
    return complete;
}

void KtMusic::Change(const std::string& id)
{
    const std::lock_guard<std::mutex> lock(mStreamsLock);
    if (!id.empty() && mStreams.count(id) == 0)
        return;
    if (KtTracks* current = FindStreamLocked(mCurrentId)) {
        Log("KtMusic::Change: Stopping music with ID '%s'", mCurrentId.c_str());
        // An empty ID leaves mCurrentId as it was, so the next change stops the same stream again;
        // voices already fading out just carry on.
        current->Stop();
    }
    if (id.empty())
        return;
    Log("KtMusic::Change: Start playing music with ID '%s'", id.c_str());
    mStreams.at(id)->Play();
    mCurrentId = id;
}

void KtMusic::SetVolume(int volume)
{
    musicVolume.store(volume);
    // Channels in mid-fade jump to this volume too, until their next fade step sets them by their
    // own level again.
    if (SoundLibrary* library = ActiveSoundLibrary())
        library->ChannelGroupSetVolume(kMusicGroup, volume);
}

int KtMusic::GetVolume()
{
    return musicVolume.load();
}

KtMusicTrack* KtMusic::GetSingleTrack(const std::string& id) const
{
    const std::lock_guard<std::mutex> lock(mStreamsLock);
    KtTracks* stream = FindStreamLocked(id);
    if (stream == nullptr || stream->GetTracks().size() != 1)
        return nullptr;
    // The pointer is used after the lock is released. It stays valid until the manager is
    // destroyed, since streams are added to mStreams but not removed.
    return stream->GetTracks().front().get();
}

void KtMusic::Update(int elapsedMs)
{
    const std::lock_guard<std::mutex> lock(mStreamsLock);
    for (const auto& [id, stream] : mStreams)
        stream->Update(elapsedMs);
}

KtTracks* KtMusic::FindStream(const std::string& id) const
{
    const std::lock_guard<std::mutex> lock(mStreamsLock);
    return FindStreamLocked(id);
}

KtTracks* KtMusic::FindStreamLocked(const std::string& id) const
{
    auto stream = mStreams.find(id);
    return stream == mStreams.end() ? nullptr : stream->second.get();
}
