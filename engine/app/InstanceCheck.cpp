// One running copy per settings folder and per folder of the player's files, the notify message
// that brings it to the front, and the command line.
#include "engine/app/KestoAppBase.h"
#include "engine/app/MainWindow.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFile.h"
#include "platform/XdgFolders.h"
#include "platform/window/SingleInstance.h"

#include <algorithm>
#include <cstdio>

namespace Kesto {

namespace {

// The settings folder's lock lies in the folder itself, beside settings.ini, so every copy on it
// meets the same lock file, however the folder's path is written (links, "..") and whatever else
// its environment holds (a runtime folder or none). Before a registry key is known the folder of
// every key stands in for it.
std::string SettingsInstanceFolder(const std::string& registryKey)
{
    std::string settings = registryKey.empty() ? std::string()
                                               : Platform::SettingsFile::PathForKey(registryKey);
    const size_t slash = settings.rfind('/');
    if (slash != std::string::npos && slash > 0)
        return settings.substr(0, slash);
    const std::string config = Platform::XdgConfigHome();
    return config.empty() ? std::string() : Platform::NativePath(config);
}

} // namespace

void KestoAppBase::AddInstanceFolder(const std::string& folder, const std::string& what)
{
    mInstanceFolders.emplace_back(folder, what);
}

bool KestoAppBase::HoldsInstanceLock(const std::string& what) const
{
    return std::find(mLockedInstanceFolders.begin(), mLockedInstanceFolders.end(), what) !=
           mLockedInstanceFolders.end();
}

bool KestoAppBase::CheckSingleInstance()
{
    if (!mSingleInstanceEnforced || mInstanceLock)
        return true;
    // A copy that would write the same settings file or the same player's file as a running
    // copy is a second copy: two copies whose settings folders differ but whose data folder is
    // the same would each save over the other's progress. So the lock of every folder written
    // to is taken, the player's files' first.
    std::vector<std::string> folders;
    std::vector<std::string> names;
    for (const auto& [folder, what] : mInstanceFolders) {
        folders.push_back(folder);
        names.push_back(what);
    }
    folders.push_back(SettingsInstanceFolder(mRegistryKey));
    names.push_back("settings");
    Platform::SingleInstance::Status status = Platform::SingleInstance::Status::Unavailable;
    std::vector<Platform::SingleInstance::Place> places;
    mInstanceLock = Platform::SingleInstance::Acquire(folders, mProductName, &status, &places);
    if (status == Platform::SingleInstance::Status::AlreadyRunning) {
        mRunningCopyFolder = places.back().folder;
        OnSecondInstance();
        return false;
    }
    for (size_t i = 0; i < places.size() && i < mInstanceFolders.size(); ++i)
        if (places[i].status == Platform::SingleInstance::Status::First)
            mLockedInstanceFolders.push_back(names[i]);
    // A folder where no lock can be made (read-only, or something else at the lock's name) does
    // not keep anyone from playing: the game runs, and says in one line what goes unchecked.
    std::string unlocked;
    int count = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].status != Platform::SingleInstance::Status::Unavailable)
            continue;
        unlocked += count++ == 0 ? "" : " nor";
        unlocked +=
            " in the " + names[i] + " folder \"" + places[i].folder + "\" (" + places[i].problem + ")";
    }
    if (count > 0) {
        const char* unchecked =
            status == Platform::SingleInstance::Status::Unavailable
                ? "another running copy of the game is not detected"
            : count == 1 ? "a running copy that shares only that folder with this one is not detected"
                         : "a running copy that shares only those folders with this one is not "
                           "detected";
        std::fprintf(stderr, "WARNING: no lock file can be made%s: %s\n", unlocked.c_str(), unchecked);
    }
    return true;
}

void KestoAppBase::OnSecondInstance()
{
    if (!mSingleInstanceEnforced)
        return;
    // Said in one line, so a copy started from a terminal does not end in silence. The running
    // copy listens beside each of its locks: it is told beside the one this copy met.
    const std::string folder =
        mRunningCopyFolder.empty() ? SettingsInstanceFolder(mRegistryKey) : mRunningCopyFolder;
    if (Platform::SingleInstance::NotifyRunning(folder, mProductName))
        std::fputs("The game is already running: its window was brought to the front.\n", stderr);
    else
        std::fputs("The game is already running; this copy ends.\n", stderr);
    DoExit(0);
}

void KestoAppBase::OnNotifyMessage(uint32_t wParam, int32_t lParam)
{
    (void)lParam;
    if (wParam != 0 || !mWindowObject)
        return;
    if (mWindowObject->GetWindow().IsMinimized())
        mWindowObject->GetWindow().Restore();
    mWindowObject->Show(true);
}

void KestoAppBase::ReadCommandLine(const std::string& commandLine)
{
    mCommandLineRead = true;
    size_t start = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t close = commandLine.find('"', 1);
        if (close == std::string::npos)
            return;
        start = close + 1;
    }
    const size_t blank = commandLine.find(' ', start);
    if (blank != std::string::npos)
        ParseCommandLine(commandLine.substr(blank + 1));
}

namespace {

// The recorder's options and its test switches: read in developer mode only.
bool IsRecorderOption(const std::string& option)
{
    for (const char* name : {"-play", "-record", "-recnum", "-playnum", "-demofile", "-demofast", "-demoexit"}) {
        if (option == name)
            return true;
    }
    return false;
}

bool NeedsValue(const std::string& option)
{
    for (const char* name : {"-recnum", "-playnum", "-demofile", "-changedir"}) {
        if (option == name)
            return true;
    }
    return false;
}

} // namespace

bool KestoAppBase::HandleCommandOption(const std::string& option, const std::string& value)
{
    const bool needsValue = NeedsValue(option);
    if (needsValue && value.empty())
        RefuseCommandOption(option);
    if (option == "-crash") {
        mCrashRequested = true;
        return false;
    }
    if (option == "-screensaver") {
        mScreenSaverMode = true;
        return false;
    }
    if (option == "-changedir") {
        mWorkingFolder = value;
        return true;
    }
    if (!IsRecorderOption(option))
        RefuseCommandOption(option);
    // Outside developer mode the recorder is not there: its options (and their values) are
    // passed over.
    if (!IsDeveloperMode())
        return needsValue;
    bool usedValue = false;
    if (HandleDemoOption(option, value, &usedValue))
        return usedValue;
    if (option == "-demofast")
        mDemo->fastForward = true;
    else if (option == "-demoexit")
        mDemo->exitAtEnd = true;
    return false;
}

void KestoAppBase::RefuseCommandOption(const std::string& option)
{
    ErrorBoxWide(GetString("INVALID_COMMANDLINE_PARAM", u"Invalid command line parameter: ") +
                 std::u16string(option.begin(), option.end()));
    // The program did not run as asked: a failure, not a success.
    DoExit(1);
}

} // namespace Kesto
