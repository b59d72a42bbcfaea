#pragma once
// "play.url" beside the program: an internet shortcut whose "URL=" line names the page the
// game opens when the player quits.
#include <cstddef>
#include <string>

// The address of the first "URL=" line (name in any case, spaces around "=" and the value dropped);
// "" when there is none.
std::string ReadShortcutUrl(const std::string& text);

// Only web pages are opened: "http://" or "https://" (scheme in any case) and something after.
bool IsWebUrl(const std::string& url);

// The most of a shortcut file that is read (a shortcut is a few lines).
inline constexpr size_t kShortcutFileMaxBytes = 65536;

// The address of the "URL=" line of a shortcut file in the working folder; "" when the file is
// missing or unreadable. Only its first 64 KiB are read. The read goes through the running
// application (GameReadPlainFile), so a demo records and replays the file's contents.
std::string ReadShortcutFileUrl(const std::string& path);
