/*
 * Turns the time points of a level's schedule into a flat list of texture names.
 * ClientPictureNames walks the points in order and hands the standing or seated tables to
 * AddPerson, which appends its names to the one vector that is returned. Only strings are built
 * here; no picture is opened.
 */
#include "game/board/ClientPictures.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kStandingBodies[] = {"client_stand_down", "client_stand_up"};
// Standing customers also think over their order and make scenes, as seated ones do.
const char* const kStandingStates[] = {"direct_green", "direct_yellow", "discontent",
                                       "go_happy",     "go_unhappy",    "idle_green",
                                       "idle_yellow",  "idle_thinking", "scandal"};
const char* const kSittingBodies[] = {"client_sitting_up", "client_sitting_down"};
const char* const kSittingStates[] = {"direct_green",   "direct_yellow", "discontent",  "go_happy",
                                      "go_unhappy",     "idle_green",    "idle_yellow", "idle_thinking",
                                      "eating_process", "scandal"};
const char* const kPersons[] = {"person1", "person2", "person3", "person4"};

// The array sizes are deduced from the tables, so a state added to a table needs no count
// adjusted. One call appends 2 x 9 bodies and 2 x 9 heads = 36 names for a standing person, and 2
// x 10 + 2 x 10 = 40 for a seated one.
template <size_t Bodies, size_t States>
void AddPerson(const std::string& person, const char* const (&bodies)[Bodies],
               const char* const (&states)[States], const char* head, std::vector<std::string>& names)
{
    for (const char* body : bodies)
        for (const char* state : states)
            names.push_back(std::string("tex\\") + body + person + "tl" + state);
    // The head number comes last, padded to two digits: person "7" in state "scandal" ends in
    // "head7tlscandal01", then "head7tlscandal02".
    for (int number = 1; number <= 2; ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02d", number);
        for (const char* state : states)
            names.push_back(std::string("tex\\") + head + person + "tl" + state + suffix);
    }
}

} // namespace

std::vector<std::string> ClientPictureNames(XmlNode level)
{
    std::vector<std::string> names;
    if (!level)
        return names;
    for (XmlNode point : level.child("events_queue").children("time_point")) {
        // pugixml gives an empty string, not null, for a missing attribute, so strcmp can take it.
        const char* type = point.attribute("type").value();
        if (std::strcmp(type, "client") == 0) {
            if (pugi::xml_attribute person = point.attribute("person1"))
                AddPerson(person.value(), kStandingBodies, kStandingStates, "client_stand_head", names);
        } else if (std::strcmp(type, "family") == 0) {
            // One flag for all four seats: a group of two adds the "empty" names once, not twice.
            bool emptySeat = false;
            for (const char* attribute : kPersons) {
                if (pugi::xml_attribute person = point.attribute(attribute))
                    AddPerson(person.value(), kSittingBodies, kSittingStates, "client_sitting_head", names);
                else
                    emptySeat = true;
            }
            // The seats a smaller group leaves free show the empty chair's pictures.
            if (emptySeat)
                AddPerson("empty", kSittingBodies, kSittingStates, "client_sitting_head", names);
        }
    }
    return names;
}
