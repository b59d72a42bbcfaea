#pragma once
// One running copy per folder: an exclusive flock on "<name>.lock" in the folder (the settings
// folder), held for the life of the object, and a Unix socket "<name>.sock" beside it on which
// the running copy hears a second copy's notify message. Every copy that reaches the folder, by
// whatever path or environment, meets the same lock file. The lock dies with its process, so a
// copy that was killed leaves nothing that counts as running.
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
        // The lock file cannot be made or locked (a read-only folder): the program runs without
        // the check.
        Unavailable,
    };

    // folder: a native path, made when missing. name: the product's name; characters that cannot
    // be in a file name become '_'. The object is null unless the status is First. When the
    // status is Unavailable, *problem (when given) says why in a few words.
    static std::unique_ptr<SingleInstance> Acquire(const std::string& folder, const std::string& name,
                                                   Status* status, std::string* problem = nullptr);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Called by a second copy: tells the running one to come to the front. False when it
    // could not be told.
    static bool NotifyRunning(const std::string& folder, const std::string& name);

    // Called by the running copy (once per main-loop turn), never blocking: true when a notify
    // message arrived from a process of the same user since the last call. Messages of other
    // users are dropped. A connection that has sent nothing yet is looked at again by the next
    // calls (kPeerCalls in all, at most kMaxPeers such connections) and then closed.
    bool TakeNotification();

    static constexpr int kPeerCalls = 64;
    static constexpr size_t kMaxPeers = 8;

private:
    SingleInstance() = default;
    int mLockFd = -1;
    int mSocketFd = -1;
    std::string mSocketPath;
    struct Peer
    {
        int fd;
        int calls;
    };
    // Connections accepted whose byte has not come yet.
    std::vector<Peer> mPeers;
};

} // namespace Kesto::Platform
