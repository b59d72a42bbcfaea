/*
 * Checks that an HTTP response is read the same however its bytes are split, and that leading
 * integers are parsed with clamping. Parse drives a fresh parser through Feed, optionally Close,
 * and then takes a snapshot of state, code and body. The table runs each stream in several piece
 * sizes, so a parser that loses its place between two calls fails under the name of the case and
 * the size.
 */
#include "engine/diag/HTTPResponseParser.h"

#include <gtest/gtest.h>
#include <string>

namespace Kesto {
namespace {

using State = HTTPResponseParser::State;

struct Outcome
{
    State state;
    // In these cases 0 goes with Reading and Complete, 3 with a 404, 4 with a missing or other
    // unwanted status, and 6 with a stream that breaks off or goes past a limit.
    int code;
    std::string body;
};

// Feeds the stream in pieces of the given size (0: whole), then ends the connection when
// closeAtEnd says so.
Outcome Parse(const std::string& stream, size_t piece, bool closeAtEnd)
{
    HTTPResponseParser parser;
    if (piece == 0) {
        parser.Feed(stream.data(), stream.size());
    } else {
        // The last piece may be shorter: 5 bytes in pieces of 2 go in as 2, 2 and 1. An empty
        // stream makes no Feed call here.
        for (size_t at = 0; at < stream.size(); at += piece)
            parser.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    }
    if (closeAtEnd)
        parser.Close();
    return {parser.GetState(), parser.Code(), parser.Body()};
}

TEST(HTTPResponseParser, ReadsTheSameWhateverTheNetworkCutsAt)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct Case
    {
        const char* name;
        std::string stream;
        // False demands that the bytes alone lead to the expected state. True is for bodies that
        // run to the close and for streams cut short.
        bool closeAtEnd;
        State state;
        int code;
        std::string body;
    };
    // Sizes are hexadecimal and may have spaces around them, so " 1A " announces 26 bytes. The two
    // bytes after a chunk are skipped whatever they are: in "2\r\nabXY1\r\nc", "ab" is data, "XY"
    // is dropped and "1" is the next size. "000000005" has the value 5 but is refused for having
    // nine digits.
    const Case cases[] = {
        {"chunks",
         ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n 1A \r\n" + std::string(26, 'z') +
             "\r\n0\r\n\r\n",
         false, State::Complete, 0, "hello" + std::string(26, 'z')},
        {"chunk terminator bytes are skipped unread",
         ok + "Transfer-Encoding: x\r\n\r\n2\r\nabXY1\r\nc\r\n0\r\n", false, State::Complete, 0, "abc"},
        {"last Content-Length counts", ok + "Content-Length: 9\r\nContent-Length: 2\r\n\r\nabcdef", false,
         State::Complete, 0, "ab"},
        {"length waits for its bytes", ok + "Content-Length: 9\r\n\r\nabc", false, State::Reading, 0, "abc"},
        {"negative length reads to the close", ok + "Content-Length: -4\r\n\r\nabcdef", true, State::Complete,
         0, "abcdef"},
        {"zero length reads to the close", ok + "Content-Length: 0\r\n\r\nab", true, State::Complete, 0,
         "ab"},
        {"identity with no length", ok + "Transfer-Encoding: identity\r\n\r\nabc", true, State::Complete, 0,
         "abc"},
        {"header names are case-sensitive", ok + "content-length: 1\r\n\r\nabc", true, State::Complete, 0,
         "abc"},
        {"404 stops at the status line", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", false,
         State::Stopped, 3, ""},
        {"302 stops at the status line", "HTTP/1.1 302 Found\r\n", false, State::Stopped, 4, ""},
        {"a later 404 line stops too", ok + "HTTP/1.1 404 x\r\n\r\n", false, State::Stopped, 3, ""},
        {"no status line", "Content-Length: 2\r\n\r\nok", false, State::Stopped, 4, ""},
        {"nothing at all", "", true, State::Stopped, 4, ""},
        {"status line cut by the close", "HTTP/1.1 200", true, State::Stopped, 4, ""},
        {"headers cut by the close", ok + "Server: x", true, State::Stopped, 6, ""},
        {"chunk cut by the close", ok + "Transfer-Encoding: chunked\r\n\r\n9\r\nabc", true, State::Stopped, 6,
         "abc"},
        {"size line cut by the close", ok + "Transfer-Encoding: chunked\r\n\r\n9", true, State::Stopped, 6,
         ""},
        {"nine hex digits", ok + "Transfer-Encoding: chunked\r\n\r\n000000005\r\nhello\r\n0\r\n\r\n", false,
         State::Stopped, 6, ""},
        {"chunk past the cap", ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", false, State::Stopped,
         6, ""},
        {"size line past its cap",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(1100, ' ') + "5\r\nhello", false,
         State::Stopped, 6, ""},
        {"length past the cap", ok + "Content-Length: 99999999999999\r\n\r\n", false, State::Stopped, 6, ""},
        {"header section past its cap", ok + "X: " + std::string(70000, 'a') + "\r\n\r\n", false,
         State::Stopped, 6, ""},
    };
    for (const Case& c : cases) {
        // Size 1 splits each CR from its LF, 2 and 7 move the cuts to other places, and 0 gives
        // the whole stream at once as the reference.
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(7)}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            Outcome outcome = Parse(c.stream, piece, c.closeAtEnd);
            EXPECT_EQ(outcome.state, c.state);
            EXPECT_EQ(outcome.code, c.code);
            EXPECT_EQ(outcome.body, c.body);
        }
    }
}

TEST(HTTPResponseParser, ReadsLeadingIntegersLikeTheRuntime)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first other character, so
    // "  \t17abc" gives 17. A sign must touch its digits, so "- 5" gives 0, as does text with no
    // number. Values outside 32 bits clamp to the nearest limit.
    const Case cases[] = {
        {"42", 42},
        {"  \t17abc", 17},
        {"+8", 8},
        {"-12", -12},
        {"", 0},
        {"x5", 0},
        {"- 5", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648LL},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

} // namespace
} // namespace Kesto
