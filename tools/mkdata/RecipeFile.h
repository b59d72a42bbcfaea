#pragma once

// The plain-text source format of pictures, fonts, sounds and music: one command per line,
// words separated by blanks; a "double quoted" stretch of a word keeps its blanks (a backslash
// inside quotes takes the next character as it is). A line opening with '#', or a lone '#'
// word, starts a comment. Blanks inside ${...} belong to the expression. These commands are the file's own
// and never reach the reader:
//   set NAME WORD            names a value for the ${...} expansion of the lines after it
//   repeat NAME FROM TO      the lines up to the matching "end", once per integer FROM..TO
//   end
//   template NAME PARAM...   the lines up to "endtemplate" are kept, not read, until
//   endtemplate
//   use NAME VALUE...        reads the template's lines with each PARAM bound to its VALUE
// Every other line comes out with its words expanded and its file and line kept for errors.

#include "tools/mkdata/Expand.h"
#include "tools/mkdata/SourceError.h"

#include <string>
#include <vector>

namespace Mkdata {

struct RecipeLine
{
    std::string file;
    int line = 0;
    std::vector<std::string> words;

    // Throws a SourceError at this line.
    [[noreturn]] void Fail(const std::string& reason) const;
    // The word at index, or a SourceError naming what was expected.
    const std::string& Word(size_t index, const char* what) const;
    double Number(size_t index, const char* what) const;
    int Int(size_t index, const char* what) const;
    // "key=value" words from index on; a word without '=' is refused.
    std::vector<std::pair<std::string, std::string>> Options(size_t from) const;
    // The value of a key=value option as a number, or a SourceError naming the key.
    double OptionNumber(const std::string& key, const std::string& value) const;
};

// Reads and expands a whole recipe file. Throws SourceError.
std::vector<RecipeLine> ReadRecipeFile(const std::string& path, const std::string& shownName,
                                       Values values = {});
// The same over text in memory.
std::vector<RecipeLine> ParseRecipeText(const std::string& text, const std::string& shownName,
                                        Values values = {});

// One recipe file of a family folder: its path, and the name errors show for it
// ("<sources folder name>/<family>/<file>").
struct RecipeSource
{
    std::string path;
    std::string shown;
};

// The "*.txt" recipe files directly in SOURCES/family, in name order; none when the folder is
// missing.
std::vector<RecipeSource> ListRecipeFiles(const std::string& sources, const std::string& family);

} // namespace Mkdata
