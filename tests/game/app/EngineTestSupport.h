#pragma once
// The game's application in process on a copy of a small data folder: fake clock, message
// boxes and URL opener, a recording sound library, the profile file in memory, no window.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "game/app/KtEngine3.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/TextureLibrary.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/board/DataFolder.h"

#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace BoardTest {

namespace fs = std::filesystem;

// The application with every service faked and no window.
class TestEngine : public KtEngine3
{
public:
    // mountArchives: mount the archives of the working folder as the program does.
    TestEngine(KestoTest::FakeServices& fakes, ProfileStore& profiles, RecordingSoundLibrary*& sound,
               bool mountArchives = false)
        : KtEngine3(MakeSetup(fakes, profiles, sound, mountArchives))
    {
        mSingleInstanceEnforced = false;
        // Without a display the application's image loading gives nothing: the textures are
        // decoded into memory images instead, with the pixels a display image starts from.
        GetTextures()->SetLoader([](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
            return Kesto::SharedImageLoader().LoadImageFile(path);
        });
    }

    void CreateMainWindow() override
    {
        ++windows;
        windowedAtWindow = mWindowed;
        titleAtWindow = mTitle;
        profileReadAtWindow = IsProfileRead();
        order.push_back("window");
    }
    std::unique_ptr<Kesto::MusicInterface> CreateMusicInterface() override
    {
        return std::make_unique<Kesto::MusicInterface>();
    }
    bool KeepCurrentDirectory(const std::string&) override { return true; }

    // Runs the loading thread to its end, then the update steps until the resources are handed
    // over (at most a few).
    void LoadAndHandOver()
    {
        StartLoadingThread();
        WaitForLoadingThread();
        for (int i = 0; i < 3 && !mLoadingCompleted; ++i)
            DoUpdateFrames();
    }

    // Skips every splash picture: the menus follow and close requests ask again.
    void EndSplash()
    {
        for (int i = 0; i < 100 && IsSplashShowing(); ++i)
            GetSplash()->NextPicture();
    }

    int RunQuitQuestion() override
    {
        ++questions;
        if (onQuestion)
            onQuestion();
        if (useRealQuestion)
            return KtEngine3::RunQuitQuestion();
        if (answers.empty())
            return INT_MAX;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void UpdateApp() override
    {
        KtEngine3::UpdateApp();
        if (onUpdate)
            onUpdate();
    }

    using KtEngine3::IsSplashShowing;

    int windows = 0;
    bool windowedAtWindow = false;
    std::u16string titleAtWindow;
    bool profileReadAtWindow = false;
    std::vector<std::string> order;
    int questions = 0;
    bool useRealQuestion = false;
    std::deque<int> answers;
    std::function<void()> onQuestion;
    // Runs after every update step (also inside a question's own loop).
    std::function<void()> onUpdate;

private:
    static KtEngineSetup MakeSetup(KestoTest::FakeServices& fakes, ProfileStore& profiles,
                                   RecordingSoundLibrary*& sound, bool mountArchives)
    {
        KtEngineSetup setup;
        setup.services = fakes.Services();
        auto library = std::make_unique<RecordingSoundLibrary>();
        sound = library.get();
        setup.soundLibrary = std::move(library);
        setup.profiles = &profiles;
        setup.mountArchives = mountArchives;
        return setup;
    }
};

// Everything one test needs, in the order it must be torn down.
struct EngineRig
{
    explicit EngineRig(
        std::unique_ptr<MemoryProfileStorage> storage = std::make_unique<MemoryProfileStorage>())
        : storage(storage.get()), profiles(std::move(storage))
    {
        engine = std::make_unique<TestEngine>(fakes, profiles, sound);
    }
    // The profile file on the disk, in the folder (storage is null then).
    explicit EngineRig(const fs::path& profileFolder)
        : storage(nullptr), profiles(std::make_unique<DiskProfileStorage>(profileFolder.string()))
    {
        engine = std::make_unique<TestEngine>(fakes, profiles, sound);
    }
    ~EngineRig() { engine.reset(); }

    KestoTest::TempConfigHome config;
    KestoTest::FakeServices fakes;
    MemoryProfileStorage* storage;
    ProfileStore profiles;
    RecordingSoundLibrary* sound = nullptr;
    std::unique_ptr<TestEngine> engine;
};

} // namespace BoardTest
