// Walks the input as a resource description from memory: every section's elements become
// entries; nothing is loaded.
#include "engine/resources/MarkupReader.h"
#include "engine/resources/ResourceManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kesto::MarkupReader reader;
    reader.OpenMemory(data, size, "fuzz.xml");
    Kesto::ResourceManager manager(nullptr);
    manager.ParseDescription(reader);
    return 0;
}
