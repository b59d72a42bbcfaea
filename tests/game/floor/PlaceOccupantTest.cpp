/*
 * Builds a small floor from XML and checks which character each place is matched with. The worker
 * table is loaded first, then the scene creates the items, then the level settings are applied,
 * and only then are the places looked up by name. Items and the worker table are reached through
 * free functions, so the test ends by destroying the items and unloading the table.
 */
#include "game/floor/PlaceOccupant.h"

#include "game/floor/KtWorker.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/WorkerParams.h"
#include "tests/game/floor/ItemTestSupport.h"

#include <gtest/gtest.h>

using namespace ItemTest;

TEST(PlaceOccupant, FindsTheOccupantBySharedSuffix)
{
    ScratchFolder folder;
    ItemWorld world;
    const auto config =
        Document("<root><workers tidiness_g_level='60' tidiness_y_level='30' tidiness_r_level='15'>"
                 "<worker name='soup' work_time='1' tidiness_up='1' tidiness_down='1'"
                 " direct_character_break_frame='0' direct_character_break_time='0'"
                 " upgrade_tidiness_down='1' upgrade_work_speed='1' idle_rastart_time_min='1'"
                 " idle_rastart_time_max='1' idle_stop_frame='0'/></workers></root>");
    // Both workers in the level below have the skin 'soup', the name of the one entry in this
    // table.
    LoadWorkersConfig(config->child("root"));
    const auto scene = Document("<root><objects>"
                                "<object class='pickable' name='table02'/>"
                                "<object class='pickable' name='table03'/>"
                                "<object class='pickable' name='table'/>"
                                "<object class='worker' name='worker02'/>"
                                "<object class='worker' name='worker03'/>"
                                "<object class='worker' name='worker'/>"
                                "<object class='client' name='client05'/>"
                                "<object class='client_sit' name='client_sit03'/>"
                                "<object class='pickable' name='client_place05'/>"
                                "<object class='pickable' name='client_sit_place03'/>"
                                "<object class='pickable' name='client_place09'/>"
                                "<object class='pickable' name='wash_stand'/>"
                                "</objects></root>");
    // The scene lists more than the level does: worker03 exists here but is left out of the level,
    // which is why table03 expects nobody.
    CreateLevelObjects(scene->child("root"));
    // worker03 is disabled: the level leaves it out.
    const auto level = Document("<level><objects><object name='worker02' skin='soup'/>"
                                "<object name='worker' skin='soup'/></objects></level>");
    ApplyLevelObjectSettings(level->child("level"));

    const struct
    {
        const char* place;
        const char* occupant;
    } cases[] = {
        {"table02", "worker02"},
        {"table03", nullptr},
        {"table", "worker"},
        {"client_place05", "client05"},
        {"client_sit_place03", "client_sit03"},
        {"client_place09", nullptr},
        {"wash_stand", nullptr},
        {"worker02", nullptr},
    };
    // The part after the place's base name picks the occupant: "table02" leads to "worker02", and
    // "table" with nothing after it leads to plain "worker". A null occupant covers a place whose
    // character is absent, an item that is no place, and a worker itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        KtItem* place = FindItem(c.place);
        // Stops the test here, because the next line dereferences the place.
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(LocatePlaceOccupant(*place), c.occupant ? FindItem(c.occupant) : nullptr);
    }
    DestroyAllItems();
    // Destroying the items must also take the workers out of the worker lookup.
    EXPECT_EQ(FindWorker("worker02"), nullptr);
    UnloadWorkerTable();
}
