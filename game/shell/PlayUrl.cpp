/*
 * Finds the address in the text of an internet shortcut and judges whether it is a web page.
 * Reading does not check the address, so IsWebUrl has to be asked separately before the page is
 * opened.
 */
#include "game/shell/PlayUrl.h"

#include "game/shell/GameFiles.h"

#include <cctype>
#include <string_view>

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string ReadShortcutUrl(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(start, end - start));
        if (StartsWithNoCase(line, "url")) {
            std::string_view rest = Trim(line.substr(3));
            // "URL = page\r" gives "page". A line such as "UrlList=x" is passed over, because no
            // '=' follows the first three letters.
            if (!rest.empty() && rest.front() == '=')
                return std::string(Trim(rest.substr(1)));
        }
        start = end + 1;
    }
    return "";
}

bool IsWebUrl(const std::string& url)
{
    for (std::string_view scheme : {"http://", "https://"}) {
        // A bare scheme fails the length test, and white space or a quote anywhere refuses the
        // address.
        if (StartsWithNoCase(url, scheme) && url.size() > scheme.size())
            return url.find_first_of(" \t\r\n\"") == std::string::npos;
    }
    return false;
}

std::string ReadShortcutFileUrl(const std::string& path)
{
    return ReadShortcutUrl(GameReadPlainFile(path, kShortcutFileMaxBytes));
}
