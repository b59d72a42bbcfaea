/*
 * Turns recipe text into a flat list of expanded lines and gives their readers checked access to
 * the words. Text is first split into raw lines of unexpanded words, blank and comment lines
 * dropped but still counted. A recursive pass then walks ranges of those lines, carrying out the
 * file's own commands and expanding the words of the others with the values in force at that
 * point. File name and line number travel with each result, so that a bad word found much later is
 * still reported at its source line.
 */
#include "tools/mkdata/RecipeFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace Mkdata {

namespace {

// Words stay unexpanded here because a repeat body or a template is expanded anew, with other
// values, on each pass.
struct RawLine
{
    int line;
    std::vector<std::string> words;
};

// A template's lines (indexes into the file's raw lines) and its parameter names.
struct Template
{
    // Half open: begin is the line after "template", end is the "endtemplate" line itself.
    size_t begin = 0;
    size_t end = 0;
    std::vector<std::string> parameters;
};
using Templates = std::map<std::string, Template>;

// Quotes are dropped and may open in mid-word, so name="a b" gives the single word name=a b, and
// "" gives an empty word. A carriage return counts as a blank, which lets files with CRLF line
// ends read the same.
std::vector<std::string> SplitWords(const std::string& text, const std::string& file, int line)
{
    std::vector<std::string> words;
    size_t pos = 0;
    auto blank = [&](size_t at) {
        return at >= text.size() || text[at] == ' ' || text[at] == '\t' || text[at] == '\r';
    };
    while (pos < text.size()) {
        if (blank(pos)) {
            ++pos;
            continue;
        }
        // A comment: '#' opening the line, or a word "#" followed by a blank. Colours (#rrggbb)
        // are words.
        if (text[pos] == '#' && (words.empty() || blank(pos + 1)))
            break;
        std::string word;
        bool quoted = false;
        bool braced = false; // inside ${...}, where blanks belong to the expression
        while (pos < text.size() && (quoted || braced || !blank(pos))) {
            const char c = text[pos++];
            // Only the '$' is added here; the '{' follows as an ordinary character on the next
            // pass, so the expression reaches ExpandText whole.
            if (c == '$' && pos < text.size() && text[pos] == '{') {
                braced = true;
                word += c;
            } else if (c == '}' && braced) {
                braced = false;
                word += c;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && quoted && pos < text.size()) {
                word += text[pos++];
            } else {
                word += c;
            }
        }
        if (quoted)
            throw SourceError(file, line, "unterminated quoted word");
        words.push_back(std::move(word));
    }
    return words;
}

// Handles raw[begin, end) and appends to out. A "set" writes into the given values, so it holds
// for the later lines of the same range; repeat and use hand down copies, so what their bodies set
// is gone afterwards. Templates are shared by all levels, so one defined inside a body stays known
// after it.
void Expand(const std::vector<RawLine>& raw, size_t begin, size_t end, Values& values,
            const std::string& file, Templates& templates, int depth, std::vector<RecipeLine>& out)
{
    for (size_t i = begin; i < end; ++i) {
        const RawLine& source = raw[i];
        auto expandWord = [&](const std::string& word) {
            try {
                return ExpandText(word, values);
            } catch (const std::invalid_argument& e) {
                throw SourceError(file, source.line, e.what());
            }
        };
        // Compared before expansion, so a ${...} that yields "repeat" does not start a loop. The
        // first word exists because lines without words were never stored.
        const std::string& command = source.words[0];
        if (command == "set") {
            if (source.words.size() != 3)
                throw SourceError(file, source.line, "set takes a name and one value");
            values[source.words[1]] = expandWord(source.words[2]);
        } else if (command == "repeat") {
            if (source.words.size() != 4)
                throw SourceError(file, source.line, "repeat takes a name, a first and a last value");
            // Find the matching end.
            int depth = 1;
            size_t close = i + 1;
            // Counts nested repeats so that an inner "end" does not close the outer loop. The
            // search stops at the end of this range, so a repeat in a template cannot be closed by
            // an "end" outside it.
            for (; close < end; ++close) {
                if (raw[close].words[0] == "repeat")
                    ++depth;
                else if (raw[close].words[0] == "end" && --depth == 0)
                    break;
            }
            if (close >= end)
                throw SourceError(file, source.line, "repeat without end");
            double first = 0;
            double last = 0;
            try {
                // Both bounds are worked out once, before the first pass, so the body cannot
                // change them.
                first = EvaluateNumber(expandWord(source.words[2]), values);
                last = EvaluateNumber(expandWord(source.words[3]), values);
            } catch (const std::invalid_argument& e) {
                throw SourceError(file, source.line, e.what());
            }
            if (last - first > 100000)
                throw SourceError(file, source.line, "repeat runs too many times");
            // Both ends are included after rounding: 1 to 3 runs three times, 3 to 1 not at all.
            for (long long n = std::llround(first); n <= std::llround(last); ++n) {
                // A fresh copy per pass keeps a "set" in one pass from reaching the next, and
                // drops the counter after the loop.
                Values inner = values;
                inner[source.words[1]] = std::to_string(n);
                Expand(raw, i + 1, close, inner, file, templates, depth, out);
            }
            // The loop's own ++i then steps over the "end" line, so the branch below meets only an
            // unmatched one.
            i = close;
        } else if (command == "end") {
            throw SourceError(file, source.line, "end without repeat");
        } else if (command == "template") {
            if (source.words.size() < 2)
                throw SourceError(file, source.line, "template takes a name and its parameters");
            size_t close = i + 1;
            // The first "endtemplate" closes the template, so definitions do not nest.
            while (close < end && raw[close].words[0] != "endtemplate")
                ++close;
            if (close >= end)
                throw SourceError(file, source.line, "template without endtemplate");
            Template made{i + 1, close, {source.words.begin() + 2, source.words.end()}};
            templates[source.words[1]] = made;
            i = close;
        } else if (command == "endtemplate") {
            throw SourceError(file, source.line, "endtemplate without template");
        } else if (command == "use") {
            if (source.words.size() < 2)
                throw SourceError(file, source.line, "use takes a template name and its values");
            const auto found = templates.find(source.words[1]);
            if (found == templates.end())
                throw SourceError(file, source.line, "unknown template '" + source.words[1] + "'");
            const Template& made = found->second;
            if (source.words.size() - 2 != made.parameters.size())
                throw SourceError(file, source.line,
                                  "template '" + source.words[1] + "' takes " +
                                      std::to_string(made.parameters.size()) + " values");
            if (depth > 16)
                throw SourceError(file, source.line, "templates nest too deeply");
            // The body also sees the caller's names, with parameters replacing those of the same
            // name.
            Values inner = values;
            for (size_t k = 0; k < made.parameters.size(); ++k)
                inner[made.parameters[k]] = expandWord(source.words[k + 2]);
            Expand(raw, made.begin, made.end, inner, file, templates, depth + 1, out);
        } else {
            RecipeLine line;
            line.file = file;
            line.line = source.line;
            for (const std::string& word : source.words)
                line.words.push_back(expandWord(word));
            out.push_back(std::move(line));
        }
    }
}

} // namespace

void RecipeLine::Fail(const std::string& reason) const
{
    throw SourceError(file, line, reason);
}

const std::string& RecipeLine::Word(size_t index, const char* what) const
{
    if (index >= words.size())
        Fail(std::string("missing ") + what + " after '" + words[0] + "'");
    return words[index];
}

// The whole word must be used up: "12px" stops after 2 of 4 characters and is refused, as are
// infinities and NaN. What std::stod throws is swallowed so that every bad word ends in the same
// Fail.
double RecipeLine::Number(size_t index, const char* what) const
{
    const std::string& word = Word(index, what);
    try {
        size_t used = 0;
        const double value = std::stod(word, &used);
        if (used == word.size() && std::isfinite(value))
            return value;
    } catch (const std::exception&) {
    }
    Fail(std::string(what) + " is not a number: '" + word + "'");
}

int RecipeLine::Int(size_t index, const char* what) const
{
    const double value = Number(index, what);
    // The 1e9 limit keeps the cast within a 32-bit int. "3.0" passes as 3, "2.5" is refused.
    if (value != std::floor(value) || std::fabs(value) > 1e9)
        Fail(std::string(what) + " is not a whole number: '" + words[index] + "'");
    return static_cast<int>(value);
}

std::vector<std::pair<std::string, std::string>> RecipeLine::Options(size_t from) const
{
    std::vector<std::pair<std::string, std::string>> options;
    for (size_t i = from; i < words.size(); ++i) {
        // Splits at the first '=', so a=b=c gives key a and value b=c. An empty value is accepted,
        // an empty key is not; repeated keys are kept in order.
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos || equals == 0)
            Fail("expected key=value, found '" + words[i] + "'");
        options.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
    }
    return options;
}

double RecipeLine::OptionNumber(const std::string& key, const std::string& value) const
{
    try {
        size_t used = 0;
        const double number = std::stod(value, &used);
        if (used == value.size() && std::isfinite(number))
            return number;
    } catch (const std::exception&) {
    }
    Fail(key + " is not a number: '" + value + "'");
}

// Values come in by copy, so a "set" in the recipe does not reach the caller.
std::vector<RecipeLine> ParseRecipeText(const std::string& text, const std::string& shownName, Values values)
{
    std::vector<RawLine> raw;
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t next = text.find('\n', pos);
        if (next == std::string::npos)
            next = text.size();
        // Counted before empty lines are dropped, so numbers match the file as an editor shows it.
        ++number;
        std::vector<std::string> words = SplitWords(text.substr(pos, next - pos), shownName, number);
        if (!words.empty())
            raw.push_back({number, std::move(words)});
        pos = next + 1;
    }
    std::vector<RecipeLine> out;
    Templates templates;
    Expand(raw, 0, raw.size(), values, shownName, templates, 0, out);
    return out;
}

std::vector<RecipeLine> ReadRecipeFile(const std::string& path, const std::string& shownName, Values values)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError(shownName, 0, "cannot read the file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseRecipeText(text, shownName, std::move(values));
}

std::vector<RecipeSource> ListRecipeFiles(const std::string& sources, const std::string& family)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(sources) / family;
    std::vector<RecipeSource> files;
    if (!fs::is_directory(folder))
        return files;
    // Subfolders are not entered. With sources "data/src" and family "fonts", a.txt is shown as
    // "src/fonts/a.txt".
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            files.push_back(
                {entry.path().string(),
                 (fs::path(sources).filename() / family / entry.path().filename()).generic_string()});
    // Directory iteration has no specified order; sorting gives the same list on each run.
    std::sort(files.begin(), files.end(),
              [](const RecipeSource& a, const RecipeSource& b) { return a.path < b.path; });
    return files;
}

} // namespace Mkdata
