#include "platform/XdgFolders.h"

#include "platform/FileSystem.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Kesto::Platform {

namespace {

// The variable's value when it is an absolute path (the XDG rules ignore relative ones).
std::optional<std::string> AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

std::string HomeFolder()
{
    if (auto home = AbsoluteVariable("HOME"))
        return *home;
    // No $HOME (some service managers), or one that names no folder of its own (a relative
    // path would follow the working folder): ask the user database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd record;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

// Native folder to engine text without trailing '/' ("" when it has no Latin-1 form).
std::string ToEngineFolder(std::string native)
{
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return EnginePathFromNative(native).value_or(std::string());
}

// The variable's folder, else the one below the home folder; native text, "" when none.
std::string NativeFolderOrHomeFallback(const char* variable, const char* belowHome)
{
    if (auto folder = AbsoluteVariable(variable))
        return *folder;
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    if (home.back() != '/')
        home += '/';
    return home + belowHome;
}

std::string FolderOrHomeFallback(const char* variable, const char* belowHome)
{
    const std::string folder = NativeFolderOrHomeFallback(variable, belowHome);
    return folder.empty() ? std::string() : ToEngineFolder(folder);
}

} // namespace

std::string XdgDataHome()
{
    return FolderOrHomeFallback("XDG_DATA_HOME", ".local/share");
}

std::string XdgConfigHome()
{
    return FolderOrHomeFallback("XDG_CONFIG_HOME", ".config");
}

std::string NativeXdgConfigHome()
{
    std::string folder = NativeFolderOrHomeFallback("XDG_CONFIG_HOME", ".config");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string XdgRuntimeDir()
{
    auto folder = AbsoluteVariable("XDG_RUNTIME_DIR");
    return folder ? ToEngineFolder(*folder) : std::string();
}

std::string XdgAppDataFolder(const std::string& company, const std::string& product)
{
    std::string home = XdgDataHome();
    if (home.empty())
        return {};
    if (home.back() != '/')
        home += '/';
    return home + company + '/' + product + '/';
}

} // namespace Kesto::Platform
