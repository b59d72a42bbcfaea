// Music loops from music/*.txt, one loop per file, encoded to stereo Ogg Vorbis:
//   music PATH tempo=BEATS_PER_MINUTE beats=LENGTH_IN_BEATS [rate=22050] [quality=0.1]
//   voice [layer options as for sounds] [pan=-1..1] [from=BEAT] [until=BEAT] notes="NOTE:BEATS ..."
// A note is a name such as C4, F#3, Bb5, or "r" for a rest; a voice's notes start at its from=
// beat (0) and repeat until its until= beat (the loop's end). Each note takes the voice's wave,
// volume and envelope; pan places the voice between the left (-1) and the right (1) speaker, so
// an arrangement changes over a long loop as voices come in and drop out.
#include "tools/mkdata/Families.h"
#include "tools/mkdata/RecipeFile.h"
#include "tools/mkdata/SoundRecipe.h"
#include "tools/mkdata/Synth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

constexpr double kLongestLoop = 240.0;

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
        head.Fail("a loop lasts at most 240 seconds");
    if (rate < 8000 || rate > 48000 || quality < -0.1f || quality > 1.0f)
        head.Fail("rate lies in 8000..48000 and quality in -0.1..1");
    SampleBuffer left(rate);
    SampleBuffer right(rate);
    left.Reserve(length);
    right.Reserve(length);
    for (size_t i = 1; i < lines.size(); ++i) {
        const RecipeLine& line = lines[i];
        if (line.words[0] != "voice")
            line.Fail("unknown command '" + line.words[0] + "'");
        // Split the music's own options off; the rest are layer options.
        std::string notes;
        std::string panText = "0", fromText = "0", untilText;
        RecipeLine options = line;
        options.words.erase(std::remove_if(options.words.begin() + 1, options.words.end(),
                                           [&](const std::string& word) {
                                               for (auto [key, value] :
                                                    {std::pair{"notes=", &notes}, std::pair{"pan=", &panText},
                                                     std::pair{"from=", &fromText},
                                                     std::pair{"until=", &untilText}})
                                                   if (word.rfind(key, 0) == 0) {
                                                       *value = word.substr(std::string(key).size());
                                                       return true;
                                                   }
                                               return false;
                                           }),
                            options.words.end());
        const double pan = line.OptionNumber("pan", panText);
        const double from = line.OptionNumber("from", fromText);
        const double until = untilText.empty() ? beats : line.OptionNumber("until", untilText);
        if (pan < -1 || pan > 1 || from < 0 || until > beats || from >= until)
            line.Fail("pan lies in -1..1 and 0 <= from < until <= the loop's beats");
        // Equal power across the two speakers.
        const double angle = (pan + 1) * 0.25 * 3.14159265358979;
        const double leftGain = std::cos(angle) * std::sqrt(2.0);
        const double rightGain = std::sin(angle) * std::sqrt(2.0);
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
        SampleBuffer notesBuffer(rate);
        notesBuffer.Reserve(length);
        double at = from;
        for (size_t n = 0; at < until - 1e-9; n = (n + 1) % sequence.size()) {
            const auto [frequency, noteBeats] = sequence[n];
            const double lasts = std::min(noteBeats, until - at);
            if (frequency > 0) {
                Voice voice = base;
                voice.start = at * beat;
                voice.duration = lasts * beat;
                voice.frequency = frequency;
                voice.seed = base.seed + static_cast<uint32_t>(n);
                voice.release = std::min(base.release, voice.duration / 2);
                notesBuffer.Add(voice);
            }
            at += lasts;
        }
        left.AddScaled(notesBuffer, leftGain);
        right.AddScaled(notesBuffer, rightGain);
    }
    // One scale for both speakers keeps the balance.
    const double loudest = std::max(left.Peak(), right.Peak());
    if (loudest > 0.8) {
        left.Scale(0.8 / loudest);
        right.Scale(0.8 / loudest);
    }
    context.out.Write(path, EncodeVorbisChannels({&left, &right}, quality));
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
