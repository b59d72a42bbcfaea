/*
 * Builds the whole POST as one byte string without sending it. The boundary is chosen first,
 * against the content that will be sent; the body is then assembled around it, and the headers
 * come last because Content-Length needs the finished body. The functions keep no state, so a
 * caller that builds the body itself must pass a boundary chosen for that same content.
 */
#include "engine/diag/CrashUploadForm.h"

namespace Kesto {
namespace {

// The empty line ends the part's headers, and the CR LF after the value puts the next "--"
// delimiter at the start of a line. The value itself is not changed.
void AppendPart(std::string& body, const std::string& boundary, const std::string& name,
                const std::string& value)
{
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += name;
    body += "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

bool Holds(const std::string& text, const std::string& boundary)
{
    return text.find(boundary) != std::string::npos;
}

// Must search every variable string that BuildCrashUploadBody writes, so a new form field belongs
// in both places. The attachment counts only when it is sent.
bool AnyPartHolds(const CrashUploadContent& content, const std::string& boundary)
{
    for (const auto& [name, value] : content.applicationFields) {
        if (Holds(name, boundary) || Holds(value, boundary))
            return true;
    }
    return Holds(content.productName, boundary) || Holds(content.versionText, boundary) ||
           Holds(content.userText, boundary) || Holds(content.title, boundary) ||
           Holds(content.report, boundary) || (content.attachFile && Holds(content.attachment, boundary));
}

} // namespace

std::string ChooseCrashUploadBoundary(const CrashUploadContent& content)
{
    // Every retry starts again from the constant, so the suffixes run 1, 2, 3 and do not pile up
    // as 1, 12, 123.
    std::string boundary = kCrashUploadBoundary;
    // Each value can hold only so many candidates, so the search ends.
    for (unsigned counter = 1; AnyPartHolds(content, boundary); ++counter)
        boundary = kCrashUploadBoundary + std::to_string(counter);
    return boundary;
}

std::string BuildCrashUploadBody(const CrashUploadContent& content, const std::string& boundary)
{
    std::string body;
    for (const auto& [name, value] : content.applicationFields)
        AppendPart(body, boundary, name, value);
    AppendPart(body, boundary, "prod", content.productName);
    AppendPart(body, boundary, "version", content.versionText);
    AppendPart(body, boundary, "usertext", content.userText);
    AppendPart(body, boundary, "errortitle", content.title);
    AppendPart(body, boundary, "errortext", content.report);
    if (content.attachFile) {
        // Written out here because AppendPart has no place for a file name or a content type. An
        // empty attachment still produces the part.
        body += "--";
        body += boundary;
        body += "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tumblix.dmo\"\r\n";
        body += "Content-Type: application/octet-stream\r\n";
        body += "\r\n";
        body += content.attachment;
        body += "\r\n";
    }
    // The "--" after the boundary marks the end of the form.
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

std::string BuildCrashUploadRequest(const CrashUploadContent& content, const std::string& reportHost)
{
    std::string boundary = ChooseCrashUploadBoundary(content);
    std::string body = BuildCrashUploadBody(content, boundary);
    std::string request = "POST ";
    request += kCrashUploadPath;
    request += " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=";
    request += boundary;
    request += "\r\nUser-Agent: Mozilla/4.0 (compatible; tumblix)\r\n";
    request += "Host: " + reportHost + "\r\n";
    // Counts the body only, from its first "--" to its last CR LF.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    request += body;
    return request;
}

} // namespace Kesto
