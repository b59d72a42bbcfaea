// Outside developer mode the sound and music layers trace nothing.

#include <string>
#include <vector>

#include "game/shell/KtSoundInstance.h"
#include "platform/DebugOutput.h"
#include "tests/game/shell/sound/SoundTestFixture.h"

namespace {

TEST_F(SoundTest, PlayingTracesNothingOutsideDeveloperMode)
{
    std::vector<std::string> lines;
    Kesto::Platform::DebugOutputSink previous =
        Kesto::Platform::SetDebugOutputSink([&lines](const std::string& text) { lines.push_back(text); });

    sounds_->LoadSounds(LoadConfig(R"(<root>
      <sounds><sound name="click" path="snd\click.wav"/></sounds>
      <music><stream name="m"><track path="mus\m.ogg"/></stream></music>
    </root>)"));
    ASSERT_TRUE(music_->LoadMusic(XmlSelectNode(*document_, "root")));
    sounds_->PlaySound("click");
    sounds_->CreateInstance("click")->Play();
    music_->Change("m");
    music_->Change("");
    Advance(2000);

    Kesto::Platform::SetDebugOutputSink(previous);
    EXPECT_EQ(library_->CallsStartingWith("play ").size(), 3u) << "sound, instance and music played";
    EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
