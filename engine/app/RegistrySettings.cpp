// The engine's registry settings, kept in the settings file of the registry key.
#include "engine/app/AppText.h"
#include "engine/app/KestoAppBase.h"
#include "platform/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace Kesto {
namespace {

// Splits "A\B\Name" into the sub-key "A\B" and the value name "Name".
std::pair<std::string, std::string> SplitValueName(const std::string& name)
{
    size_t slash = name.rfind('\\');
    if (slash == std::string::npos)
        return {"", name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

std::string KeyWithoutTrailingSlash(std::string key)
{
    if (!key.empty() && (key.back() == '\\' || key.back() == '/'))
        key.pop_back();
    return key;
}

// Volume x 100, truncated; the small nudge keeps a loaded value such as 29 / 100.0 (which
// is 28.999... times 100) from saving one lower on every run.
int32_t VolumePercent(double volume)
{
    return static_cast<int32_t>(volume * 100 + 1e-9);
}

// The frame the window manager put around the window, kept beside the window's place: how far it
// reaches beyond the client area on the left, top, right and bottom.
constexpr const char* kFrameMarginNames[4] = {"WindowFrame\\Left", "WindowFrame\\Top", "WindowFrame\\Right",
                                              "WindowFrame\\Bottom"};
// Far beyond any frame a window manager draws.
constexpr int32_t kMaxFrameMargin = 512;

void IntegerBytes(int32_t value, uint8_t (&data)[4])
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t IntegerOfBytes(const uint8_t (&data)[4])
{
    return static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                (static_cast<uint32_t>(data[3]) << 24));
}

} // namespace

Platform::SettingsFile* KestoAppBase::SettingsForKey()
{
    std::string key = KeyWithoutTrailingSlash(mRegistryKey);
    if (key.empty())
        return nullptr;
    std::string path = Platform::SettingsFile::PathForKey(key);
    if (path.empty())
        return nullptr;
    // The key may change (the string table can override it at load time): follow it.
    if (!mSettings || mSettings->Path() != path) {
        mSettings = std::make_unique<Platform::SettingsFile>(path);
        mSettings->Load();
    }
    return mSettings.get();
}

bool KestoAppBase::RegistryWrite(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length)
{
    if (mDemo->playing && !mRegistryKey.empty() && DemoSyncsHere()) {
        // Nothing is written while a demo plays; the answer is the recorded one.
        if (mDemo->closing)
            return true;
        DemoReadCommandHeader();
        mDemo->stream.TakeCommand();
        return mDemo->stream.ReadBit();
    }
    const bool written = StoreRegistryValue(name, type, data, length);
    if (mDemo->recording && !mDemo->closing && !mRegistryKey.empty() && DemoSyncsHere())
        mDemo->stream.WriteFlag(mUpdateCount, DemoCode::RegistryWrite, written);
    return written;
}

bool KestoAppBase::StoreRegistryValue(const std::string& name, uint32_t type, const uint8_t* data,
                                      uint32_t length)
{
    Platform::SettingsFile* settings = SettingsForKey();
    if (!settings)
        return false;
    auto [section, valueName] = SplitValueName(name);
    const Platform::SettingValue* old = settings->Find(section, valueName);
    std::optional<Platform::SettingValue> previous;
    if (old)
        previous = *old;

    Platform::SettingValue value;
    value.type = type;
    if (length > 0 && data)
        value.data.assign(data, data + length);
    settings->Set(section, valueName, std::move(value));
    if (mSettingsBatch) {
        mSettingsBatchDirty = true;
        return true;
    }
    if (settings->Save())
        return true;

    // Nothing reached the disk: keep memory as the file is, and say so.
    if (previous) {
        settings->Set(section, valueName, *previous);
    } else {
        settings->Erase(section, valueName);
    }
    return false;
}

bool KestoAppBase::RegistryWriteString(const std::string& name, const std::string& text)
{
    return RegistryWrite(name, Platform::kSettingString, reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint32_t>(text.size()));
}

bool KestoAppBase::RegistryWriteInteger(const std::string& name, int32_t value)
{
    uint8_t data[4];
    IntegerBytes(value, data);
    return RegistryWrite(name, Platform::kSettingInteger, data, 4);
}

bool KestoAppBase::RegistryWriteBoolean(const std::string& name, bool value)
{
    return RegistryWriteInteger(name, value ? 1 : 0);
}

bool KestoAppBase::RegistryRead(const std::string& name, uint32_t* type, uint8_t* buffer, uint32_t* length)
{
    if (mDemo->playing && !mRegistryKey.empty() && DemoSyncsHere()) {
        if (mDemo->closing || !length)
            return false;
        DemoReadCommandHeader();
        mDemo->stream.TakeCommand();
        // A recorded value longer than the caller's buffer is cut to it.
        const DemoRegistryValue value = mDemo->stream.ReadRegistryValue(buffer ? *length : 0);
        if (!value.found)
            return false;
        if (type)
            *type = value.type;
        if (!value.data.empty())
            std::memcpy(buffer, value.data.data(), value.data.size());
        *length = static_cast<uint32_t>(value.data.size());
        return true;
    }
    const uint32_t capacity = length ? *length : 0;
    const bool found = LookUpRegistryValue(name, type, buffer, length);
    if (mDemo->recording && !mDemo->closing && !mRegistryKey.empty() && DemoSyncsHere()) {
        DemoRegistryValue value;
        value.found = found;
        if (found) {
            value.type = type ? *type : 0;
            if (buffer)
                value.data.assign(buffer, buffer + std::min(*length, capacity));
        }
        mDemo->stream.WriteRegistryRead(mUpdateCount, value);
    }
    return found;
}

bool KestoAppBase::LookUpRegistryValue(const std::string& name, uint32_t* type, uint8_t* buffer,
                                       uint32_t* length)
{
    Platform::SettingsFile* settings = SettingsForKey();
    if (!settings || !length)
        return false;
    auto [section, valueName] = SplitValueName(name);
    const Platform::SettingValue* value = settings->Find(section, valueName);
    if (!value)
        return false;
    uint32_t size = static_cast<uint32_t>(value->data.size());
    if (type)
        *type = value->type;
    if (size > *length || (size > 0 && !buffer)) {
        // As the registry does: the size needed, and no data.
        *length = size;
        return false;
    }
    if (size > 0)
        std::memcpy(buffer, value->data.data(), size);
    *length = size;
    return true;
}

bool KestoAppBase::RegistryReadInteger(const std::string& name, int32_t* value)
{
    uint8_t data[4] = {};
    uint32_t type = 0;
    uint32_t length = 4;
    if (!RegistryRead(name, &type, data, &length) || type != Platform::kSettingInteger)
        return false;
    *value = IntegerOfBytes(data);
    return true;
}

bool KestoAppBase::RegistryReadBoolean(const std::string& name, bool* value)
{
    int32_t n = 0;
    if (!RegistryReadInteger(name, &n))
        return false;
    *value = n != 0;
    return true;
}

void KestoAppBase::RegistryEraseValue(const std::u16string& name)
{
    Platform::SettingsFile* settings = SettingsForKey();
    if (!settings)
        return;
    auto [section, valueName] = SplitValueName(AppText::Narrow(name));
    if (settings->Erase(section, valueName))
        settings->Save();
}

void KestoAppBase::LoadSettings()
{
    mSettingsLoaded = true;
    mRegistryKey = AppText::Narrow(GetString("RegistryKey", AppText::Widen(mRegistryKey)));
    if (mRegistryKey.empty())
        return;

    int32_t n = 0;
    if (RegistryReadInteger("MusicVolume", &n))
        mMusicVolume = n / 100.0;
    if (RegistryReadInteger("SfxVolume", &n))
        mSfxVolume = n / 100.0;
    if (RegistryReadInteger("Muted", &n))
        mMuteCount = n;
    if (RegistryReadInteger("PreferredX", &n))
        mPreferredX = n;
    if (RegistryReadInteger("PreferredY", &n))
        mPreferredY = n;
    if (RegistryReadInteger("CustomCursors", &n))
        mCustomCursorsEnabled = n != 0;
    bool flag = false;
    if (RegistryReadBoolean("WaitForVSync", &flag))
        mWaitForVSync = flag;
    if (RegistryReadInteger("InProgress", &n))
        mPreviousRunEndedCleanly = n == 0;
    // Where crash reports may be sent. Only the crash handler uses it, so a recording neither
    // keeps nor replays it.
    uint8_t host[512];
    uint32_t hostLength = sizeof host;
    uint32_t hostType = 0;
    if (LookUpRegistryValue("CrashReportHost", &hostType, host, &hostLength) &&
        hostType == Platform::kSettingString)
        mCrashReportHost.assign(reinterpret_cast<const char*>(host), hostLength);

    LoadFrameMargins();

    // A run that never reaches SaveSettings leaves this at 1 for the next start to see.
    if (!mScreenSaverMode)
        RegistryWriteInteger("InProgress", 1);
}

void KestoAppBase::SaveSettings()
{
    // One file write for the whole set rather than one per value.
    mSettingsBatch = true;
    mSettingsBatchDirty = false;
    RegistryWriteInteger("MusicVolume", VolumePercent(mMusicVolume));
    RegistryWriteInteger("SfxVolume", VolumePercent(mSfxVolume));
    RegistryWriteInteger("Muted", mMuteCount - mAutomaticMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
    SaveFrameMargins();
    mSettingsBatch = false;
    if (mSettingsBatchDirty && mSettings)
        mSettings->Save();
}

// The frame's margins belong to the desktop, not to the game: like the crash report host, a
// recording neither keeps nor replays them, and a played recording writes none.
void KestoAppBase::LoadFrameMargins()
{
    Platform::SettingsFile* settings = SettingsForKey();
    if (!settings)
        return;
    int32_t margins[4] = {};
    int found = 0;
    bool sound = true;
    for (int i = 0; i < 4; ++i) {
        // Every value the file holds under a side's name counts, whatever its type and length
        // (a read into four bytes would pass over a longer one as missing).
        const auto [section, valueName] = SplitValueName(kFrameMarginNames[i]);
        const Platform::SettingValue* value = settings->Find(section, valueName);
        if (!value)
            continue;
        ++found;
        if (value->type != Platform::kSettingInteger || value->data.size() != 4) {
            sound = false;
            continue;
        }
        const uint8_t data[4] = {value->data[0], value->data[1], value->data[2], value->data[3]};
        margins[i] = IntegerOfBytes(data);
        sound = sound && margins[i] >= 0 && margins[i] <= kMaxFrameMargin;
    }
    // Kept by no earlier run: the first window is placed without a frame.
    if (found == 0)
        return;
    if (found < 4 || !sound) {
        // Dropped, so that it is told once.
        for (const char* name : kFrameMarginNames) {
            const auto [section, valueName] = SplitValueName(name);
            settings->Erase(section, valueName);
        }
        std::fputs(
            "WARNING: the window frame kept in the settings is damaged; the window is placed without it\n",
            stderr);
        return;
    }
    mFrameMargins = {margins[0], margins[1], margins[2], margins[3]};
    mFrameMarginsKnown = true;
}

void KestoAppBase::SaveFrameMargins()
{
    if (mDemo->playing || !mFrameMarginsKnown)
        return;
    const int32_t margins[4] = {mFrameMargins.left, mFrameMargins.top, mFrameMargins.right,
                                mFrameMargins.bottom};
    for (int i = 0; i < 4; ++i) {
        uint8_t data[4];
        IntegerBytes(margins[i], data);
        StoreRegistryValue(kFrameMarginNames[i], Platform::kSettingInteger, data, sizeof data);
    }
}

} // namespace Kesto
