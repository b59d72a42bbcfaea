#pragma once
// A device on the recording sound library, with the sound and music managers, and the
// configuration read from an XML text.

#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/SquallDevice.h"
#include "game/shell/XmlHelpers.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto library = std::make_unique<RecordingSoundLibrary>();
        mLibrary = library.get();
        mDevice = std::make_unique<SquallDevice>(std::move(library));
        mDevice->Start(nullptr);
        ASSERT_TRUE(mDevice->IsAvailable());
        // No files behind the sounds: the recording library then takes every path.
        mLibrary->SetFileCallbacks(SoundFileCallbacks{});
        mSounds = std::make_unique<KtSoundManager>();
        mMusic = std::make_unique<KtMusic>();
        mSounds->SetVolume(100);
        KtMusic::SetVolume(100);
        mLibrary->ClearCalls();
    }

    void TearDown() override
    {
        mMusic.reset();
        mSounds.reset();
        mDevice.reset();
    }

    // The "root" element of a configuration text.
    XmlNode LoadConfig(const std::string& text)
    {
        mDocument = XmlCreateDocument();
        EXPECT_TRUE(XmlLoadBuffer(text.data(), text.size(), *mDocument)) << text;
        return XmlSelectNode(*mDocument, "root");
    }

    // Runs the main loop's update steps of 10 ms for the given time.
    void Advance(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 10)
            mMusic->Update(10);
    }

    RecordingSoundLibrary* mLibrary = nullptr;
    std::unique_ptr<SquallDevice> mDevice;
    std::unique_ptr<KtSoundManager> mSounds;
    std::unique_ptr<KtMusic> mMusic;
    std::unique_ptr<XmlDocument> mDocument;
};
