// Feeds a server's byte stream to the HTTP response parser in pieces. The first byte of the
// input seeds the piece sizes, the rest is the stream. The same stream fed whole must end in
// the same state, code and body: a response must not read differently because the network cut
// it elsewhere.
#include "engine/diag/HTTPResponseParser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;

    Kesto::HTTPResponseParser pieces;
    size_t at = 0;
    while (at < length) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 64;
        if (piece > length - at)
            piece = length - at;
        pieces.Feed(stream + at, piece);
        at += piece;
    }
    pieces.Close();

    Kesto::HTTPResponseParser whole;
    whole.Feed(stream, length);
    whole.Close();

    if (pieces.GetState() != whole.GetState() || pieces.Code() != whole.Code() ||
        pieces.Body() != whole.Body() || pieces.Body().size() > Kesto::HTTPResponseParser::kMaxBodySize)
        std::abort();
    if (pieces.GetState() == Kesto::HTTPResponseParser::State::Reading)
        std::abort();
    return 0;
}
