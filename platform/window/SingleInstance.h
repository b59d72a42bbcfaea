#pragma once
// One running copy per folder: an exclusive flock on "<name>.lock" in each folder the program
// writes its files to (the settings folder, the folder of the player's file), held for the life of
// the object, and a Unix socket "<name>.sock" beside each lock on which the running copy hears a
// second copy's notify message. Every copy that reaches a folder, by whatever path or
// environment, meets the same lock file there; a copy that shares any one of the folders with a
// running copy is a second copy. The lock dies with its process, so a copy that was killed leaves
// nothing that counts as running.
//
// The lock file is opened without following a symbolic link at its name and only when it is a
// regular file: whatever else lies there (a link, a folder, a pipe) is left as it is and that
// folder has no lock.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

class SingleInstance
{
public:
    enum class Status
    {
        // This process holds the lock.
        First,
        // Another process holds it.
        AlreadyRunning,
        // The lock file cannot be made or locked (a read-only folder, something else at its
        // name): the program runs without the check there.
        Unavailable,
    };

    // What became of one folder's lock.
    struct Place
    {
        std::string folder;
        Status status = Status::Unavailable;
        // Why it is Unavailable, in a few words.
        std::string problem;
    };

    // folder: a native path, made when missing. name: the product's name; characters that cannot
    // be in a file name become '_'. The object is null unless the status is First. When the
    // status is Unavailable, *problem (when given) says why in a few words.
    static std::unique_ptr<SingleInstance> Acquire(const std::string& folder, const std::string& name,
                                                   Status* status, std::string* problem = nullptr);

    // The locks of several folders, taken in their order (folders that are one folder, however
    // written, share one lock). The status is AlreadyRunning as soon as one folder's lock is
    // held by another process (the later folders are not tried), else First when at least one
    // lock was taken, else Unavailable. *places (when given) tells each folder tried. The
    // object is null unless the status is First.
    static std::unique_ptr<SingleInstance> Acquire(const std::vector<std::string>& folders,
                                                   const std::string& name, Status* status,
                                                   std::vector<Place>* places = nullptr);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Called by a second copy with the folder whose lock it met: tells the running one to come
    // to the front. False when it could not be told.
    static bool NotifyRunning(const std::string& folder, const std::string& name);

    // Called by the running copy (once per main-loop turn), never blocking: true when a notify
    // message arrived on any of its sockets from a process of the same user since the last call.
    // Messages of other users are dropped. A connection that has sent nothing yet is looked at
    // again by the next calls (kPeerCalls in all, at most kMaxPeers such connections) and then
    // closed.
    bool TakeNotification();

    static constexpr int kPeerCalls = 64;
    static constexpr size_t kMaxPeers = 8;

private:
    SingleInstance() = default;
    // Takes the lock of one folder into this object.
    Status Lock(const std::string& folder, const std::string& name, std::string* problem);
    void Listen(const std::string& folder, const std::string& base);

    std::vector<int> mLockFds;
    struct Listener
    {
        int fd;
        std::string path;
    };
    std::vector<Listener> mListeners;
    struct Peer
    {
        int fd;
        int calls;
    };
    // Connections accepted whose byte has not come yet.
    std::vector<Peer> mPeers;
};

} // namespace Kesto::Platform
