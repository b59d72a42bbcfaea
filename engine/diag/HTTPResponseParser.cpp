/*
 * Reads an HTTP/1.x response that arrives in pieces of any size and gathers its body. Feed appends
 * the new bytes and lets Process run one step after another: header lines first, then either
 * chunks or plain bytes. Each step moves mPosition past what it used and waits when its input is
 * incomplete, so a piece may end anywhere. Close tells the parser that the connection ended, which
 * completes a body without a stated length and breaks one that is still owed bytes. Once the state
 * has left Reading, further calls change nothing.
 */
#include "engine/diag/HTTPResponseParser.h"

#include "engine/core/StringUtils.h"

#include <algorithm>
#include <limits>

namespace Kesto {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kStatusPrefix[] = "HTTP/1.";
// The space after the colon belongs to the match. sizeof counts the closing zero as well, so the
// value of the header starts at sizeof - 1.
constexpr char kTransferEncoding[] = "Transfer-Encoding: ";
constexpr char kContentLength[] = "Content-Length: ";
// A chunk-size line longer than this is no size line.
constexpr size_t kMaxChunkLine = 1024;

// The codes that Stop stores: 3 for status 404, 4 for another status than 200 or no status line, 6
// for a size over its limit or a response that breaks off.
constexpr int kNotFound = 3;
constexpr int kBadStatus = 4;
constexpr int kBroken = 6;

bool StartsWith(const std::string& text, const char* prefix)
{
    // The compare takes no more than text has, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    // One above the largest int32_t, so that -2147483648 can still be reached. Holding the value
    // at this limit after each digit keeps the 64-bit product from overflowing; a positive number
    // is cut to 2147483647 at the end. "  -12abc" gives -12, and a text without leading digits
    // gives 0.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

HTTPResponseParser::State HTTPResponseParser::Feed(const char* data, size_t size)
{
    if (mState != State::Reading || size == 0)
        return mState;
    mReceived.append(data, size);
    Process();
    // Keep only what is not consumed yet, so the buffer never holds more than one header line,
    // one size line or the bytes of one receive.
    mReceived.erase(0, mPosition);
    // Positions count from the start of the buffer, so this reset belongs with the erase above.
    mPosition = 0;
    return mState;
}

HTTPResponseParser::State HTTPResponseParser::Close()
{
    if (mState != State::Reading)
        return mState;
    if (!mStatusSeen)
        Stop(kBadStatus);
    else if (!mHeadersDone || mChunked || mContentRemaining > 0)
        Stop(kBroken);
    else
        mState = State::Complete;
    return mState;
}

void HTTPResponseParser::Process()
{
    while (mState == State::Reading) {
        // Chunked reading wins when a response names both a coding and a length. A step returns
        // false when it needs more bytes or has ended the response.
        bool progressed = !mHeadersDone ? ProcessHeaderLine() : mChunked ? ProcessChunked() : ProcessPlain();
        if (!progressed)
            break;
    }
}

bool HTTPResponseParser::ProcessHeaderLine()
{
    size_t end = mReceived.find(kLineEnd, mPosition);
    if (end == std::string::npos) {
        // The unfinished line counts towards the limit too, so a server that sends no line end
        // cannot make the buffer grow without bound.
        if (mHeaderBytes + (mReceived.size() - mPosition) > kMaxHeaderSize)
            Stop(kBroken);
        return false;
    }
    std::string line = mReceived.substr(mPosition, end - mPosition);
    mPosition = end + 2;
    mHeaderBytes += line.size() + 2;
    if (mHeaderBytes > kMaxHeaderSize) {
        Stop(kBroken);
        return false;
    }
    // The first line must be the status line: a server that answers anything else did not
    // take the request.
    if (!mStatusSeen && !StartsWith(line, kStatusPrefix)) {
        Stop(kBadStatus);
        return false;
    }
    if (StartsWith(line, kStatusPrefix)) {
        mStatusSeen = true;
        // In "HTTP/1.1 200 OK" the code stands at positions 9 to 11. A line too short for it gives
        // an empty code, which is treated as a bad status.
        std::string code = line.size() >= 12 ? line.substr(9, 3) : std::string();
        if (code == "404") {
            Stop(kNotFound);
            return false;
        }
        if (code != "200") {
            Stop(kBadStatus);
            return false;
        }
    }
    // Any coding but "identity" is read as chunked.
    if (StartsWith(line, kTransferEncoding) &&
        line.compare(sizeof kTransferEncoding - 1, std::string::npos, "identity") != 0)
        mChunked = true;
    if (StartsWith(line, kContentLength)) {
        // LeadingInteger holds at the largest value instead of wrapping, so an enormous length
        // stays positive for the comparison with the body limit.
        mContentLength = LeadingInteger(line.substr(sizeof kContentLength - 1));
        mContentRemaining = mContentLength;
        if (mContentRemaining > int64_t(kMaxBodySize)) {
            Stop(kBroken);
            return false;
        }
    }
    if (line.empty())
        mHeadersDone = true;
    return true;
}

// A chunk passes through three phases, one per call: its size line, its data, and the two bytes of
// the line end behind the data. The counters remember the phase between receives.
bool HTTPResponseParser::ProcessChunked()
{
    size_t available = mReceived.size() - mPosition;
    if (mChunkTerminator > 0) {
        // The two bytes may arrive in separate pieces, so what is still to skip is kept for the
        // next call.
        size_t skip = std::min(mChunkTerminator, available);
        mPosition += skip;
        mChunkTerminator -= skip;
        return skip > 0;
    }
    if (mChunkRemaining == 0) {
        size_t end = mReceived.find(kLineEnd, mPosition);
        // Without its end yet, a last '\r' may be the start of the CR LF.
        size_t lineLength = end != std::string::npos
                                ? end - mPosition
                                : available - (available > 0 && mReceived.back() == '\r' ? 1 : 0);
        if (lineLength > kMaxChunkLine) {
            Stop(kBroken);
            return false;
        }
        if (end == std::string::npos)
            return false;
        std::string digits = Trim(mReceived.substr(mPosition, end - mPosition));
        size_t value = 0;
        for (char c : digits) {
            int digit = HexValue(c);
            if (digit < 0) {
                // Not a size (an extension, a stray byte): the body ends here.
                mState = State::Complete;
                return false;
            }
            // "1A" gives 1 * 16 + 10 = 26. Leaving the loop as soon as the limit is passed keeps
            // the multiplication from overflowing, however many digits follow.
            value = value * 16 + size_t(digit);
            if (value > kMaxBodySize)
                break;
        }
        // The body never exceeds kMaxBodySize, so the subtraction cannot wrap. The digit limit
        // also refuses a small size behind a long row of zeros.
        if (digits.size() > kMaxChunkDigits || value > kMaxBodySize - mBody.size()) {
            Stop(kBroken);
            return false;
        }
        // A size of 0 marks the last chunk; whatever comes after this line is not read.
        if (value == 0) {
            mState = State::Complete;
            return false;
        }
        mChunkRemaining = value;
        mPosition = end + 2;
        return true;
    }
    size_t count = std::min(mChunkRemaining, available);
    if (count == 0)
        return false;
    mBody.append(mReceived, mPosition, count);
    mPosition += count;
    mChunkRemaining -= count;
    // Set when the chunk is full, so that the next call skips the line end instead of reading it
    // as an empty size line.
    if (mChunkRemaining == 0)
        mChunkTerminator = 2;
    return true;
}

bool HTTPResponseParser::ProcessPlain()
{
    size_t available = mReceived.size() - mPosition;
    if (available == 0)
        return false;
    if (mContentRemaining > 0) {
        // Takes no more than the stated length, so surplus bytes in the same receive stay out of
        // the body.
        size_t count = size_t(std::min<int64_t>(mContentRemaining, int64_t(available)));
        mBody.append(mReceived, mPosition, count);
        mPosition += count;
        mContentRemaining -= int64_t(count);
        if (mContentRemaining == 0)
            mState = State::Complete;
        return true;
    }
    // No length: everything up to the end of the connection.
    if (available > kMaxBodySize - mBody.size()) {
        Stop(kBroken);
        return false;
    }
    mBody.append(mReceived, mPosition, available);
    mPosition += available;
    return true;
}

void HTTPResponseParser::Stop(int code)
{
    // Leaving Reading also ends the loop in Process. Body bytes gathered so far stay in mBody.
    mState = State::Stopped;
    mCode = code;
}

} // namespace Kesto
