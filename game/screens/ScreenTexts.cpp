/*
 * The text and variable helpers use the table carried by the services and fall back to the global
 * one when that pointer is null. The other helpers are plain calculations.
 */
#include "game/screens/ScreenTexts.h"

#include "game/shell/LocTable.h"
#include "game/ui/KtUiServices.h"

#include <cstdio>

std::u16string ScreenText(const KtUiServices& services, const std::string& id)
{
    return (services.loc ? *services.loc : GetLocTable()).GetString(id);
}

void SetScreenVar(const KtUiServices& services, const std::string& name, const std::u16string& text)
{
    (services.textVars ? *services.textVars : GetTextVarTable()).SetText(name, text);
}

void SetScreenVar(const KtUiServices& services, const std::string& name, int value)
{
    (services.textVars ? *services.textVars : GetTextVarTable()).SetInt(name, value);
}

std::string NumberedId(const char* format, int value)
{
    // An id longer than 63 characters is cut to fit.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

CafeAndDay CareerCafeAndDay(int level)
{
    if (level <= 15)
        return {1, level};
    // Days restart at 1 in each cafe: level 16 gives cafe 2, day 1.
    if (level <= 35)
        return {2, level - 15};
    return {3, level - 35};
}
