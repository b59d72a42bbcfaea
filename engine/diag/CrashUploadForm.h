#pragma once
// The request that uploads a crash report: an HTTP/1.1 POST of a multipart form to the report
// host, built byte for byte. Values are sent as they are (no escaping); the attached file may
// hold any bytes, NUL bytes included, and the length counts bytes.
#include <map>
#include <string>

namespace Kesto {

// What the form carries.
struct CrashUploadContent
{
    // Fields the application adds, sent first in ascending order of their names.
    std::map<std::string, std::string> applicationFields;
    std::string productName;
    std::string versionText;
    std::string userText;
    std::string title;
    std::string report;
    // The "demofile" part is sent only with this set; attachment holds the file's bytes
    // (empty when the file could not be read).
    bool attachFile = false;
    std::string attachment;
};

constexpr char kCrashUploadBoundary[] = "---------------------------7d3e1f30eec";
constexpr char kCrashUploadPath[] = "/ornate_error.php";

// The form's boundary: the standard one, or, when a name or a value holds it (a value could
// otherwise close its part and add fields of its own), the standard one followed by the first
// counter 1, 2, ... that none holds.
std::string ChooseCrashUploadBoundary(const CrashUploadContent& content);

// The form's body with the given boundary.
std::string BuildCrashUploadBody(const CrashUploadContent& content, const std::string& boundary);

// The whole request for the report host (also its "Host: " header).
std::string BuildCrashUploadRequest(const CrashUploadContent& content, const std::string& reportHost);

} // namespace Kesto
