/*
 * Turns a command line into a run over the output families. The words are split into a source
 * folder, an output folder, an optional stamp path and family names, and the names are checked
 * before the output folder is created. Every family is then built in its own OutputTree and closed
 * with FinishFamily before the next begins, so a failure ends the run with the earlier families
 * already finished. The result is 0 on success, 1 for a bad source folder or a failed build, and 2
 * for a wrong command line.
 */
#include "tools/mkdata/Families.h"
#include "tools/mkdata/SourceError.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace Mkdata {

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: mkdata SOURCES OUT [--stamp FILE] [FAMILY...]\n"
                 "families: documents fonts pictures sounds music levels sprites (all when none is named)\n");
    return 2;
}

void RunFamily(const std::string& family, Context& context)
{
    // A name outside this chain does nothing and reports nothing, so RunMkdata checks names
    // against FamilyNames first. A new family has to be added to both places.
    if (family == "documents")
        MakeDocuments(context);
    else if (family == "fonts")
        MakeFonts(context);
    else if (family == "pictures")
        MakePictures(context);
    else if (family == "sounds")
        MakeSounds(context);
    else if (family == "music")
        MakeMusic(context);
    else if (family == "levels")
        MakeLevels(context);
    else if (family == "sprites")
        MakeSprites(context);
}

} // namespace

const std::vector<std::string>& FamilyNames()
{
    // The order here is also the build order when the command line names no family.
    static const std::vector<std::string> names = {"documents", "fonts",  "pictures", "sounds",
                                                   "music",     "levels", "sprites"};
    return names;
}

int RunMkdata(const std::vector<std::string>& arguments)
{
    std::vector<std::string> positional;
    std::string stamp;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--stamp") {
            if (i + 1 >= arguments.size())
                return Usage();
            stamp = arguments[++i];
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() < 2)
        return Usage();
    // The size check above guarantees two words, so begin() + 2 is at most end(); with exactly two
    // the list is empty and stands for all families.
    std::vector<std::string> families(positional.begin() + 2, positional.end());
    if (families.empty())
        families = FamilyNames();
    for (const std::string& family : families) {
        bool known = false;
        for (const std::string& name : FamilyNames())
            known = known || name == family;
        if (!known) {
            std::fprintf(stderr, "ERROR: unknown family '%s'\n", family.c_str());
            return Usage();
        }
    }
    if (!stamp.empty() && families.size() != 1) {
        std::fprintf(stderr, "ERROR: --stamp needs exactly one family\n");
        return 2;
    }
    if (!std::filesystem::is_directory(positional[0])) {
        std::fprintf(stderr, "ERROR: %s: not a folder\n", positional[0].c_str());
        return 1;
    }
    try {
        std::filesystem::create_directories(positional[1]);
        for (const std::string& family : families) {
            OutputTree out(positional[1]);
            Context context{positional[0], out};
            RunFamily(family, context);
            out.FinishFamily(family, stamp);
        }
    } catch (const SourceError& error) {
        // SourceError is a std::exception too, so it has to be caught first; the general handler
        // would print the reason without its file and line.
        std::fprintf(stderr, "ERROR: %s\n", error.Where().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ERROR: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace Mkdata
