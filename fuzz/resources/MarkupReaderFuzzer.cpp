// Reads the input as a markup document node by node, to the end or the first failure, keeping
// comments on every other input so both paths are walked.
#include "engine/resources/MarkupReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kesto::MarkupReader reader;
    reader.OpenMemory(data, size, "fuzz.xml");
    reader.SetKeepComments(size % 2 == 1);
    Kesto::MarkupNode node;
    while (reader.NextNode(node)) {
    }
    return 0;
}
