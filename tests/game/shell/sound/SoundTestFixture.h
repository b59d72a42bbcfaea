#pragma once
// A device on the recording sound library, with the sound and music managers, and the
// configuration read from an XML text.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/SquallDevice.h"
#include "game/shell/XmlHelpers.h"

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto library = std::make_unique<RecordingSoundLibrary>();
        library_ = library.get();
        device_ = std::make_unique<SquallDevice>(std::move(library));
        device_->Start(nullptr);
        ASSERT_TRUE(device_->IsAvailable());
        // No files behind the sounds: the recording library then takes every path.
        library_->SetFileCallbacks(SoundFileCallbacks{});
        sounds_ = std::make_unique<KtSoundManager>();
        music_ = std::make_unique<KtMusic>();
        sounds_->SetVolume(100);
        KtMusic::SetVolume(100);
        library_->ClearCalls();
    }

    void TearDown() override
    {
        music_.reset();
        sounds_.reset();
        device_.reset();
    }

    // The "root" element of a configuration text.
    XmlNode LoadConfig(const std::string& text)
    {
        document_ = XmlCreateDocument();
        EXPECT_TRUE(XmlLoadBuffer(text.data(), text.size(), *document_)) << text;
        return XmlSelectNode(*document_, "root");
    }

    // Runs the main loop's update steps of 10 ms for the given time.
    void Advance(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 10)
            music_->Update(10);
    }

    RecordingSoundLibrary* library_ = nullptr;
    std::unique_ptr<SquallDevice> device_;
    std::unique_ptr<KtSoundManager> sounds_;
    std::unique_ptr<KtMusic> music_;
    std::unique_ptr<XmlDocument> document_;
};
