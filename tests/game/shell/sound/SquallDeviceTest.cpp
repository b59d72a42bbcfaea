/*
 * Tests the life of the sound device over a recording library: start, use count, pause and
 * release. The device owns the library and exposes it as the active one only after a successful
 * initialisation; while there is none, the sound manager's calls end without reaching it. Each
 * test keeps a raw pointer to the library, taken before ownership moves into the device and valid
 * as long as that device lives.
 */
#include "game/shell/SquallDevice.h"

#include "game/shell/KtSoundInstance.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/XmlHelpers.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(SquallDevice, ComesUpOnlyWithADeviceThatInitialises)
{
    struct Case
    {
        const char* name;
        int devices;
        int initResult;
        bool available;
        std::vector<std::string> calls;
    };
    // The expected logs show how far Start gets. Without a device it doesn't even try to
    // initialise, a result of -3 ends it after that one call, and only a result of 0 goes on to
    // the speaker mode and file callbacks.
    const std::vector<Case> cases = {
        {"no device", 0, 0, false, {}},
        {"init fails", 1, -3, false, {"init rate=44100 bits=16 channels=32 -> -3"}},
        {"ready", 2, 0, true, {"init rate=44100 bits=16 channels=32 -> 0", "speaker 3", "file callbacks"}},
    };
    for (const Case& c : cases) {
        auto owned = std::make_unique<RecordingSoundLibrary>(c.devices, c.initResult);
        RecordingSoundLibrary* library = owned.get();
        SquallDevice device(std::move(owned));
        device.Start(nullptr);
        EXPECT_EQ(device.IsAvailable(), c.available) << c.name;
        EXPECT_EQ(library->Calls(), c.calls) << c.name;
        EXPECT_EQ(ActiveSoundLibrary() != nullptr, c.available) << c.name;
    }
    // The devices of the loop are destroyed by now, so neither the device nor its library may
    // still be reachable globally.
    EXPECT_EQ(SquallDevice::Get(), nullptr);
    EXPECT_EQ(ActiveSoundLibrary(), nullptr);
}

TEST(SquallDevice, InitialisesWithTheGameSettings)
{
    auto owned = std::make_unique<RecordingSoundLibrary>();
    RecordingSoundLibrary* library = owned.get();
    SquallDevice device(std::move(owned));
    int window = 0;
    device.Start(&window);
    const SoundDeviceSettings& settings = library->Settings();
    // Only the address matters: the window pointer is handed through unchanged, so a local int
    // will do.
    EXPECT_EQ(settings.window, &window);
    EXPECT_EQ(settings.sampleRate, 44100);
    EXPECT_EQ(settings.bitsPerSample, 16);
    EXPECT_EQ(settings.channels, 32);
    EXPECT_EQ(settings.bufferMs, 500);
}

TEST(SquallDevice, LastReleaseFreesTheLibraryAndSilencesEverything)
{
    auto owned = std::make_unique<RecordingSoundLibrary>();
    RecordingSoundLibrary* library = owned.get();
    SquallDevice device(std::move(owned));
    device.Start(nullptr);
    device.Start(nullptr);
    EXPECT_EQ(device.GetUsers(), 2);
    library->ClearCalls();

    // Two starts made two users, so this release only lowers the count to 1 and the library hears
    // nothing.
    device.Release();
    EXPECT_TRUE(device.IsAvailable());
    EXPECT_TRUE(library->Calls().empty());

    device.Release();
    EXPECT_FALSE(device.IsAvailable());
    // Channels are stopped before the library is freed, and the order is part of the check.
    EXPECT_EQ(library->Calls(), (std::vector<std::string>{"stop all", "free"}));

    // A release too many and later plays reach nothing.
    library->ClearCalls();
    device.Release();
    device.Pause(true);
    // The count stops at 0 and doesn't go negative, otherwise a later Start would not bring it
    // back to 1.
    EXPECT_EQ(device.GetUsers(), 0);
    EXPECT_TRUE(library->Calls().empty());
}

TEST(SquallDevice, WithoutDeviceSoundsStaySilent)
{
    auto owned = std::make_unique<RecordingSoundLibrary>(0);
    RecordingSoundLibrary* library = owned.get();
    SquallDevice device(std::move(owned));
    device.Start(nullptr);
    // Declared after the device, so it is destroyed first, while the device still exists.
    KtSoundManager sounds;
    auto document = XmlCreateDocument();
    std::string text =
        R"(<root><sounds><sound name="click" group="ui" path="snd\click.wav"/></sounds></root>)";
    ASSERT_TRUE(XmlLoadBuffer(text.data(), text.size(), *document));
    sounds.LoadSounds(XmlSelectNode(*document, "root"));
    sounds.PlaySound("click");
    sounds.PauseGroup("ui");
    sounds.SetVolume(10);
    // A sound that can't play still has an instance, so game code gets the same non-null result
    // with or without a device.
    EXPECT_EQ(sounds.CreateInstance("click") != nullptr, true);
    EXPECT_TRUE(library->Calls().empty());
}

TEST(SquallDevice, PauseReachesTheLibrary)
{
    auto owned = std::make_unique<RecordingSoundLibrary>();
    RecordingSoundLibrary* library = owned.get();
    SquallDevice device(std::move(owned));
    device.Start(nullptr);
    device.Pause(true);
    EXPECT_TRUE(library->IsPausedAll());
    device.Pause(false);
    EXPECT_FALSE(library->IsPausedAll());
}

} // namespace
