// Reading a resource description of about 1 MB node by node with the engine's markup reader,
// against parsing the same bytes with pugixml and walking every element and attribute of the
// tree it builds. Both sides see every tag, attribute and text of the document.
#include "engine/resources/MarkupReader.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <string>

namespace {

// Times two ways of reading one generated XML text held in memory, so no file access is measured.
// The text is built on the first call and kept for the process, and both benchmarks fetch it
// before their timed loops. Each pass tallies what it visited and hands the tally to
// DoNotOptimize, so the traversal can't be dropped as unused work.
const std::string& Description()
{
    static const std::string text = [] {
        std::string doc = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n";
        int n = 0;
        // The size is tested only between groups, so the text ends slightly over 1 MiB but with
        // its last group closed.
        while (doc.size() < 1024 * 1024) {
            doc += "  <Resources id=\"Group" + std::to_string(n) + "\">\n";
            doc += "    <SetDefaults path=\"images/group" + std::to_string(n) + "\" idprefix=\"IMG_\"/>\n";
            for (int i = 0; i < 20; ++i) {
                // Ids stay unique because i stays below 100: group 3 gets 300 to 319.
                const std::string id = std::to_string(n * 100 + i);
                doc += "    <Image id=\"PIC_" + id + "\" path=\"picture_" + id +
                       ".png\" nopal=\"true\" rows=\"2\" cols=\"4\" anim=\"loop\" framedelay=\"5\"/>\n";
                doc += "    <!-- cel grid of picture " + id + " -->\n";
            }
            doc += "    <Font id=\"FONT_" + std::to_string(n) +
                   "\" path=\"!sys:Arial\" size=\"12\" bold=\"true\"/>\n";
            doc += "  </Resources>\n";
            ++n;
        }
        doc += "</ResourceManifest>\n";
        return doc;
    }();
    return text;
}

void MarkupParseOurs(benchmark::State& state)
{
    const std::string& doc = Description();
    for (auto _ : state) {
        Kesto::MarkupReader reader;
        reader.OpenMemory(doc.data(), doc.size(), "bench.xml");
        Kesto::MarkupNode node;
        size_t seen = 0;
        while (reader.NextNode(node))
            seen += node.attributes.size() + 1;
        // NextNode returning false ends the loop, so a failure has to be asked for separately.
        if (reader.HasFailed())
            state.SkipWithError("the markup reader failed");
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

// Reading the first character touches every value; value() gives an empty string, not null. An
// Image with seven non-empty attributes yields 1 + 7 * 2 = 15.
size_t Walk(const pugi::xml_node& node)
{
    size_t seen = 1;
    for (const pugi::xml_attribute& attribute : node.attributes())
        seen += attribute.value()[0] != 0 ? 2 : 1;
    for (const pugi::xml_node& child : node.children())
        seen += Walk(child);
    return seen;
}

void MarkupParsePugixml(benchmark::State& state)
{
    const std::string& doc = Description();
    for (auto _ : state) {
        // Declared inside the loop, so freeing the tree is timed too.
        pugi::xml_document document;
        // load_buffer parses a private copy, leaving the shared text intact for later passes.
        pugi::xml_parse_result result = document.load_buffer(doc.data(), doc.size());
        if (!result)
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(Walk(document));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

} // namespace

BENCHMARK(MarkupParseOurs)->Name("MarkupParse/ours/1MB")->Unit(benchmark::kMillisecond);
BENCHMARK(MarkupParsePugixml)->Name("MarkupParse/pugixml/1MB")->Unit(benchmark::kMillisecond);
