#pragma once

// The waiting pauses of the period items: one record per "period_items/period_item" element of
// the configuration, kept by the period item's object name.

#include "game/shell/XmlHelpers.h"

#include <string>

struct PeriodTimeouts
{
    // Bounds of the random pause, seconds.
    float timeoutMin = 0.0f;
    float timeoutMax = 0.0f;
};

// The bounds a record takes for a missing number.
inline constexpr float kDefaultPeriodTimeoutMin = 5.0f;
inline constexpr float kDefaultPeriodTimeoutMax = 10.0f;

// Empties the table, then reads the elements. An element without "name" is skipped and a repeated
// name keeps the first, each with one "WARNING: "; a missing bound takes its default with one
// "WARNING: ".
void LoadPeriodItems(XmlNode configRoot);
void UnloadPeriodItemTable();
// The record of that name, or null.
const PeriodTimeouts* FindPeriodTimeouts(const std::string& name);
