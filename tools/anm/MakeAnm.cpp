// make_anm DESCRIPTION OUTPUT: writes the ".anm" clip file a readable description gives (see
// AnmWriter.h for the description's statements).

#include "tools/anm/AnmWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage; 1 means a file or the description could not be used.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_anm DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::fprintf(stderr, "make_anm: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();
    AnmWriter::Description description;
    std::string error;
    if (!AnmWriter::Parse(text.str(), description, error)) {
        std::fprintf(stderr, "make_anm: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The output is opened only after the description has parsed, so a bad description leaves an
    // existing output file as it was.
    const std::vector<uint8_t> bytes = AnmWriter::Write(description);
    std::ofstream output(argv[2], std::ios::binary);
    output.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open puts the stream in a failed state and write then does nothing, so this one
    // test covers it too.
    if (!output) {
        std::fprintf(stderr, "make_anm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
