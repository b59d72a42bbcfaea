#pragma once
// Small lookups the level's screens share: a localised text, a text variable, and the cafe
// and day a career level or a survival cafe stands for.
#include <string>

struct KtUiServices;

// The localised text of the id ("$" and the id when it is missing).
std::u16string ScreenText(const KtUiServices& services, const std::string& id);
void SetScreenVar(const KtUiServices& services, const std::string& name, const std::u16string& text);
void SetScreenVar(const KtUiServices& services, const std::string& name, int value);
// printf-style id with one number ("breif_l%d", "briefing_%02d").
std::string NumberedId(const char* format, int value);

// Cafe and day of a career level (1-15 cafe 1, 16-35 cafe 2, the rest cafe 3).
struct CafeAndDay
{
    int cafe = 1;
    int day = 1;
};
CafeAndDay CareerCafeAndDay(int level);
