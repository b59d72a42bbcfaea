#pragma once

// The customer pictures a career level's schedule names: every body and head picture of each
// person of its "client" and "family" arrivals, in schedule order, and the empty chairs of a group
// smaller than its table (after the group's persons). The board holds them for the
// level, so no customer picture is read from the archives while the level plays.

#include "game/shell/XmlHelpers.h"

#include <string>
#include <vector>

// level: the level element (its "events_queue/time_point" elements). A picture named twice is
// listed twice.
std::vector<std::string> ClientPictureNames(XmlNode level);
