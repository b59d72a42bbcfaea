/*
 * Checks the HTTP request built for a crash upload: its headers, the order of its form parts and
 * the boundary between them. The tests start from the same small content, change only what they
 * examine, and compare the text BuildCrashUploadRequest returns. Lengths and searches run over
 * whole strings, since an attached file may contain NUL bytes.
 */
#include "engine/diag/CrashUploadForm.h"

#include <gtest/gtest.h>
#include <string>

namespace Kesto {
namespace {

using namespace std::string_literals;

// Leaves the user text, application fields and attachment at their defaults, so the request has
// just the five standard parts. Callers change their own copy.
CrashUploadContent PlainContent()
{
    CrashUploadContent content;
    content.productName = "Zavette Cafe";
    content.versionText = "1.0";
    content.title = "Exception at 0001:00001A2B";
    content.report = "Exception: Access Violation\r\nModule: zavette-cafe\r\n";
    return content;
}

TEST(CrashUploadForm, BuildsFivePartsAndTheHeadersByteForByte)
{
    // Each delimiter line is the boundary with two more hyphens in front, and the last one has two
    // behind as well. The empty usertext part is still sent, and the report's own final line break
    // is followed by the one that ends its part.
    const std::string body = "-----------------------------7d3e1f30eec\r\n"
                             "Content-Disposition: form-data; name=\"prod\"\r\n"
                             "\r\n"
                             "Zavette Cafe\r\n"
                             "-----------------------------7d3e1f30eec\r\n"
                             "Content-Disposition: form-data; name=\"version\"\r\n"
                             "\r\n"
                             "1.0\r\n"
                             "-----------------------------7d3e1f30eec\r\n"
                             "Content-Disposition: form-data; name=\"usertext\"\r\n"
                             "\r\n"
                             "\r\n"
                             "-----------------------------7d3e1f30eec\r\n"
                             "Content-Disposition: form-data; name=\"errortitle\"\r\n"
                             "\r\n"
                             "Exception at 0001:00001A2B\r\n"
                             "-----------------------------7d3e1f30eec\r\n"
                             "Content-Disposition: form-data; name=\"errortext\"\r\n"
                             "\r\n"
                             "Exception: Access Violation\r\nModule: zavette-cafe\r\n\r\n"
                             "-----------------------------7d3e1f30eec--\r\n";
    const std::string expected =
        "POST /ornate_error.php HTTP/1.1\r\n"
        "Content-Type: multipart/form-data; boundary=---------------------------7d3e1f30eec\r\n"
        "User-Agent: Mozilla/4.0 (compatible; tumblix)\r\n"
        "Host: 127.0.0.1:8080\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "Connection: close\r\n"
        "\r\n" +
        body;
    // Pins the literal itself, because the expected Content-Length is computed from it: delimiters
    // 5 * 42 + 44 = 254, part headers 253, values with their line ends 102, together 609.
    EXPECT_EQ(body.size(), 609u);
    EXPECT_EQ(BuildCrashUploadRequest(PlainContent(), "127.0.0.1:8080"), expected);
}

// The full order is application fields, the five standard parts, then the file.
TEST(CrashUploadForm, PutsApplicationFieldsFirstAndTheFileLast)
{
    const std::string boundary = kCrashUploadBoundary;
    const std::string fileHead =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tumblix.dmo\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    struct Case
    {
        const char* name;
        bool attachFile;
        std::string attachment;
        // What must follow the report's part: the file part, if there is one, and the closing
        // line.
        std::string tail;
    };
    // The first case has attachment bytes but a false flag, so the flag alone decides. The last
    // has NULs in the middle and needs s literals on both sides of the comparison.
    const Case cases[] = {
        {"no file", false, "ignored", "--" + boundary + "--\r\n"},
        {"missing file gives an empty part", true, "", fileHead + "\r\n--" + boundary + "--\r\n"},
        {"NUL bytes carried as they are", true, "a\0b\0\0c"s,
         fileHead + "a\0b\0\0c\r\n--"s + boundary + "--\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashUploadContent content = PlainContent();
        // Listed with zeta first, but expected in the body by name, alpha before zeta.
        content.applicationFields = {{"zeta", "last"}, {"alpha", "first"}};
        content.attachFile = c.attachFile;
        content.attachment = c.attachment;
        std::string request = BuildCrashUploadRequest(content, "reports.test");
        size_t headersEnd = request.find("\r\n\r\n");
        ASSERT_NE(headersEnd, std::string::npos);
        // The first blank line ends the headers; adding 4 skips its two line breaks.
        std::string body = request.substr(headersEnd + 4);
        // The length has to count bytes past a NUL, and must not include the headers.
        EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
                  std::string::npos);
        // Position 0 is required: the body starts with the two fields, and prod follows directly.
        EXPECT_EQ(body.find("--" + boundary +
                            "\r\nContent-Disposition: form-data; name=\"alpha\"\r\n\r\nfirst\r\n"
                            "--" +
                            boundary +
                            "\r\nContent-Disposition: form-data; name=\"zeta\"\r\n\r\nlast\r\n"
                            "--" +
                            boundary + "\r\nContent-Disposition: form-data; name=\"prod\"\r\n"),
                  0u);
        // The report's part, then the file's when there is one, then the closing line.
        EXPECT_TRUE(body.ends_with("name=\"errortext\"\r\n\r\n" + PlainContent().report + "\r\n" + c.tail));
    }
}

// A boundary found inside a value would split that value into parts, so a number is appended until
// no value contains the candidate.
TEST(CrashUploadForm, ChoosesAnotherBoundaryWhenAValueHoldsIt)
{
    const std::string standard = kCrashUploadBoundary;
    struct Case
    {
        const char* name;
        std::string userText;
        std::string attachment;
        std::string boundary;
    };
    // In the third case the text holds the standard boundary and the one ending in 1, so the
    // choice falls on 2. The last case hides it behind a NUL in the file, which shows that the
    // file's bytes are searched as well, past the NUL.
    const Case cases[] = {
        {"nothing clashes", "it froze", "", standard},
        {"user text adds a field",
         "x\r\n--" + standard + "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nforged", "",
         standard + "1"},
        {"both candidates taken", standard + " and " + standard + "1", "", standard + "2"},
        {"attached file holds it", "", "\0--"s + standard + "--\r\n", standard + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashUploadContent content = PlainContent();
        content.userText = c.userText;
        // Attaching in every case keeps the part count at six, even when the file is empty.
        content.attachFile = true;
        content.attachment = c.attachment;
        EXPECT_EQ(ChooseCrashUploadBoundary(content), c.boundary);
        std::string request = BuildCrashUploadRequest(content, "reports.test");
        // The header has to announce the boundary that was chosen, or the receiver could not split
        // the body.
        EXPECT_NE(request.find("boundary=" + c.boundary + "\r\n"), std::string::npos);
        // Six parts and the closing line: the user's text opened none of its own.
        std::string delimiter = "--" + c.boundary + "\r\n";
        size_t parts = 0;
        // Counts only lines that open a part: the closing line has two hyphens after the boundary
        // and does not match. Nor does the standard boundary in the user's text, which lacks the
        // added digit.
        for (size_t at = request.find(delimiter); at != std::string::npos;
             at = request.find(delimiter, at + 1))
            ++parts;
        EXPECT_EQ(parts, 6u);
    }
}

} // namespace
} // namespace Kesto
