// Music loops from music/*.txt, one loop per file, encoded to mono Ogg Vorbis:
//   music PATH tempo=BEATS_PER_MINUTE beats=LENGTH_IN_BEATS [rate=22050] [quality=0.1]
//   voice [layer options as for sounds] notes="NOTE:BEATS NOTE:BEATS ..."
// A note is a name such as C4, F#3, Bb5, or "r" for a rest; a voice's notes repeat until the loop
// is full. Each note takes the voice's wave, volume and envelope.
#include "tools/mkdata/Families.h"
#include "tools/mkdata/RecipeFile.h"
#include "tools/mkdata/SoundRecipe.h"
#include "tools/mkdata/Synth.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

constexpr double kLongestLoop = 45.0;

void MakeLoop(const std::vector<RecipeLine>& lines, Context& context)
{
    const RecipeLine& head = lines.front();
    if (head.words[0] != "music")
        head.Fail("a music file starts with 'music'");
    const std::string path = head.Word(1, "path");
    if (path.rfind("data/", 0) != 0 || fs::path(path).extension() != ".ogg")
        head.Fail("music is an .ogg below data/");
    double tempo = 0;
    double beats = 0;
    int rate = 22050;
    float quality = 0.1f;
    for (const auto& [key, value] : head.Options(2)) {
        if (key == "tempo")
            tempo = head.OptionNumber(key, value);
        else if (key == "beats")
            beats = head.OptionNumber(key, value);
        else if (key == "rate")
            rate = static_cast<int>(head.OptionNumber(key, value));
        else if (key == "quality")
            quality = static_cast<float>(head.OptionNumber(key, value));
        else
            head.Fail("unknown option '" + key + "'");
    }
    if (tempo < 20 || tempo > 300 || beats <= 0)
        head.Fail("music needs tempo= (20..300) and beats= above 0");
    const double beat = 60.0 / tempo;
    const double length = beats * beat;
    if (length > kLongestLoop)
        head.Fail("a loop lasts at most 45 seconds");
    if (rate < 8000 || rate > 48000 || quality < -0.1f || quality > 1.0f)
        head.Fail("rate lies in 8000..48000 and quality in -0.1..1");
    SampleBuffer buffer(rate);
    buffer.Reserve(length);
    for (size_t i = 1; i < lines.size(); ++i) {
        const RecipeLine& line = lines[i];
        if (line.words[0] != "voice")
            line.Fail("unknown command '" + line.words[0] + "'");
        // Split the notes= option off; the rest are layer options.
        std::string notes;
        RecipeLine options = line;
        options.words.erase(std::remove_if(options.words.begin() + 1, options.words.end(),
                                           [&](const std::string& word) {
                                               if (word.rfind("notes=", 0) != 0)
                                                   return false;
                                               notes = word.substr(6);
                                               return true;
                                           }),
                            options.words.end());
        Voice base;
        base.duration = 1; // checked per note below
        ReadVoiceOptions(options, 1, base);
        std::vector<std::pair<double, double>> sequence; // frequency (0 rest), beats
        std::istringstream words(notes);
        std::string note;
        while (words >> note) {
            const size_t colon = note.find(':');
            if (colon == std::string::npos)
                line.Fail("a note is NAME:BEATS, not '" + note + "'");
            double frequency = 0;
            const std::string name = note.substr(0, colon);
            if (name != "r" && !NoteFrequency(name, frequency))
                line.Fail("not a note name: '" + name + "'");
            const double length = line.OptionNumber("a note's length", note.substr(colon + 1));
            if (length <= 0)
                line.Fail("a note lasts more than 0 beats: '" + note + "'");
            sequence.emplace_back(frequency, length);
        }
        if (sequence.empty())
            line.Fail("a voice needs notes=");
        double at = 0;
        for (size_t n = 0; at < beats - 1e-9; n = (n + 1) % sequence.size()) {
            const auto [frequency, noteBeats] = sequence[n];
            const double lasts = std::min(noteBeats, beats - at);
            if (frequency > 0) {
                Voice voice = base;
                voice.start = at * beat;
                voice.duration = lasts * beat;
                voice.frequency = frequency;
                voice.seed = base.seed + static_cast<uint32_t>(n);
                voice.release = std::min(base.release, voice.duration / 2);
                buffer.Add(voice);
            }
            at += lasts;
        }
    }
    buffer.Limit(0.8);
    context.out.Write(path, buffer.EncodeVorbis(quality));
}

} // namespace

void MakeMusic(Context& context)
{
    for (const RecipeSource& source : ListRecipeFiles(context.sources, "music")) {
        const std::string& shown = source.shown;
        const std::vector<RecipeLine> lines = ReadRecipeFile(source.path, shown);
        if (lines.empty())
            throw SourceError(shown, 0, "empty music file");
        MakeLoop(lines, context);
    }
}

} // namespace Mkdata
