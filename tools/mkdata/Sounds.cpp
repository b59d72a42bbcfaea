// Sound effects synthesised to 16-bit mono WAV from sounds/sounds.txt:
//   sound PATH [rate=22050]
//   tone|noise key=value...   (wave, at, dur, freq, to, vol, attack, release, bright, seed)
// The layers of a sound are mixed and limited to a peak of 0.9.
#include "tools/mkdata/Families.h"
#include "tools/mkdata/RecipeFile.h"
#include "tools/mkdata/SoundRecipe.h"
#include "tools/mkdata/Synth.h"

#include <filesystem>
#include <memory>

namespace Mkdata {

namespace fs = std::filesystem;

// Keys that are absent leave the voice as the caller set it up. The range checks wait until the
// loop is over and look at the finished voice, so the order of the options makes no difference and
// defaults are checked as well.
void ReadVoiceOptions(const RecipeLine& line, size_t from, Voice& voice)
{
    for (const auto& [key, value] : line.Options(from)) {
        // The value of wave is a word, so it is kept away from the number parser; the 0 is a
        // filler that its branch does not read.
        const double number = key == "wave" ? 0 : line.OptionNumber(key, value);
        if (key == "wave") {
            if (!ParseWave(value, voice.wave))
                line.Fail("unknown wave '" + value + "' (sine, square, triangle, saw, noise)");
        } else if (key == "at") {
            voice.start = number;
        } else if (key == "dur") {
            voice.duration = number;
        } else if (key == "freq") {
            voice.frequency = number;
        } else if (key == "to") {
            voice.endFrequency = number;
        } else if (key == "vol") {
            voice.volume = number;
        } else if (key == "attack") {
            voice.attack = number;
        } else if (key == "release") {
            voice.release = number;
        } else if (key == "bright") {
            voice.brightness = number;
        } else if (key == "seed") {
            voice.seed = static_cast<uint32_t>(number);
        } else {
            line.Fail("unknown option '" + key + "'");
        }
    }
    // The two frequency limits below differ at the bottom: freq=0 is refused, while to=0 is
    // accepted.
    if (voice.start < 0 || voice.duration <= 0 || voice.duration > 60)
        line.Fail("a layer starts at 0 or later and lasts more than 0 and at most 60 seconds");
    if (voice.frequency <= 0 || voice.frequency > 20000 || voice.endFrequency < 0 ||
        voice.endFrequency > 20000)
        line.Fail("frequencies lie between 0 and 20000");
    if (voice.volume < 0 || voice.volume > 2 || voice.brightness <= 0 || voice.brightness > 1)
        line.Fail("vol lies in 0..2 and bright in (0, 1]");
}

void MakeSounds(Context& context)
{
    // A source tree without this recipe has no sounds to make, which is not an error.
    const fs::path recipes = fs::path(context.sources) / "sounds" / "sounds.txt";
    if (!fs::exists(recipes))
        return;
    const std::string shown =
        (fs::path(context.sources).filename() / "sounds" / "sounds.txt").generic_string();
    std::unique_ptr<SampleBuffer> buffer;
    std::string path;
    // A recipe has no end mark for a sound, so the next sound line or the end of the file closes
    // the current one. The lambda sees path by reference and therefore has to run before path is
    // replaced. Resetting the buffer makes a further call do nothing, as does calling it before
    // the first sound.
    auto finish = [&] {
        if (buffer) {
            buffer->Limit(0.9);
            context.out.Write(path, buffer->EncodeWav());
            buffer.reset();
        }
    };
    for (const RecipeLine& line : ReadRecipeFile(recipes.string(), shown)) {
        const std::string& command = line.words[0];
        if (command == "sound") {
            finish();
            path = line.Word(1, "path");
            if (path.rfind("data/", 0) != 0 || fs::path(path).extension() != ".wav")
                line.Fail("a sound is a .wav below data/");
            int rate = 22050;
            for (const auto& [key, value] : line.Options(2)) {
                if (key != "rate")
                    line.Fail("unknown option '" + key + "'");
                rate = static_cast<int>(line.OptionNumber(key, value));
            }
            if (rate < 8000 || rate > 48000)
                line.Fail("rate lies in 8000..48000");
            // The buffer is made once the options are read, because its rate is fixed here for the
            // layers that follow.
            buffer = std::make_unique<SampleBuffer>(rate);
        } else if (command == "tone" || command == "noise") {
            // The buffer is dereferenced below, so this relies on Fail not returning.
            if (!buffer)
                line.Fail("'" + command + "' before the first sound");
            Voice voice;
            if (command == "noise")
                voice.wave = Wave::Noise;
            // Noise is set before the options are read, so a wave= on a noise line still wins.
            ReadVoiceOptions(line, 1, voice);
            buffer->Add(voice);
        } else {
            line.Fail("unknown command '" + command + "'");
        }
    }
    // No further sound line follows the last sound, so it is written here.
    finish();
}

} // namespace Mkdata
