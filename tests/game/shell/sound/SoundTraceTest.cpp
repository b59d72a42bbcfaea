// Outside developer mode the sound and music layers trace nothing.

#include "game/shell/KtSoundInstance.h"
#include "platform/DebugOutput.h"
#include "tests/game/shell/sound/SoundTestFixture.h"

#include <string>
#include <vector>

namespace {

TEST_F(SoundTest, PlayingTracesNothingOutsideDeveloperMode)
{
    std::vector<std::string> lines;
    // The sink writes into the local vector, so the previous one is put back before the checks and
    // before the vector goes out of scope.
    Kesto::Platform::DebugOutputSink previous =
        Kesto::Platform::SetDebugOutputSink([&lines](const std::string& text) { lines.push_back(text); });

    mSounds->LoadSounds(LoadConfig(R"(<root>
      <sounds><sound name="click" path="snd\click.wav"/></sounds>
      <music><stream name="m"><track path="mus\m.ogg"/></stream></music>
    </root>)"));
    ASSERT_TRUE(mMusic->LoadMusic(XmlSelectNode(*mDocument, "root")));
    mSounds->PlaySound("click");
    mSounds->CreateInstance("click")->Play();
    mMusic->Change("m");
    mMusic->Change("");
    Advance(2000);

    Kesto::Platform::SetDebugOutputSink(previous);
    // Changing to the empty stream name adds no play, which leaves one each for PlaySound, the
    // instance and "m".
    EXPECT_EQ(mLibrary->CallsStartingWith("play ").size(), 3u) << "sound, instance and music played";
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(lines.empty()) << lines.front();
}

} // namespace
