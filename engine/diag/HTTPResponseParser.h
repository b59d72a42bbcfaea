#pragma once
// Reads an HTTP/1.x response as its bytes arrive, in pieces of any size: the status line, the
// headers, then a chunked, length-delimited or close-delimited body. It answers with the
// transfer's result codes and bounds everything the server says: header lines, the header
// section, chunk sizes, the content length and the body.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kesto {

class HTTPResponseParser
{
public:
    enum class State
    {
        // Wants more bytes (or the end of the connection for a close-delimited body).
        Reading,
        // The body is complete.
        Complete,
        // Stopped with a result code (see Code()).
        Stopped,
    };

    // A body, a content length and a chunk may be at most this big.
    static constexpr size_t kMaxBodySize = 64u * 1024 * 1024;
    // The status line and the headers together.
    static constexpr size_t kMaxHeaderSize = 64u * 1024;
    // Hexadecimal digits of a chunk size.
    static constexpr size_t kMaxChunkDigits = 8;

    // Consumes the bytes; returns the state after them. Bytes after Complete or Stopped are
    // ignored.
    State Feed(const char* data, size_t size);
    // The connection ended (closed by the server or broken). A close-delimited body becomes
    // complete; a response cut short stops with a failure code.
    State Close();

    State GetState() const { return mState; }
    // The transfer's result code once Stopped (3, 4 or 6); 0 otherwise.
    int Code() const { return mCode; }
    const std::string& Body() const { return mBody; }
    // The value of the last "Content-Length: " header, 0 before one.
    int32_t ContentLength() const { return mContentLength; }
    bool IsChunked() const { return mChunked; }
    bool HeadersDone() const { return mHeadersDone; }

private:
    void Process();
    bool ProcessHeaderLine();
    bool ProcessChunked();
    bool ProcessPlain();
    void Stop(int code);

    State mState = State::Reading;
    int mCode = 0;
    // Received bytes not consumed yet start at mPosition.
    std::string mReceived;
    size_t mPosition = 0;
    size_t mHeaderBytes = 0;
    bool mStatusSeen = false;
    bool mHeadersDone = false;
    bool mChunked = false;
    // Bytes of the current chunk still to come, then the CR LF that ends its data.
    size_t mChunkRemaining = 0;
    size_t mChunkTerminator = 0;
    int64_t mContentRemaining = 0;
    int32_t mContentLength = 0;
    std::string mBody;
};

// The leading decimal integer of text as C's atoi reads it (optional white space, one sign,
// digits up to the first other character; none give 0), saturated to the 32-bit range.
int32_t LeadingInteger(const std::string& text);

} // namespace Kesto
