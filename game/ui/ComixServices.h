#pragma once

// What a cutscene takes from the rest of the game while it loads and plays: fonts and texts for
// its text pictures, the sound and music managers, the player's sound options, how image files
// are loaded and the screen size. A null entry skips what needs it.

#include "game/ui/AtlasPack.h"

class KtFont;
class KtMusic;
class KtSoundManager;
class LocTable;
struct ProfileHeader;

struct ComixServices
{
    KtFont* fonts = nullptr;
    // Null reads the application's table (GetLocTable).
    const LocTable* loc = nullptr;
    KtSoundManager* sounds = nullptr;
    KtMusic* music = nullptr;
    // Mute and the sound and music volumes; null plays at full volume.
    const ProfileHeader* options = nullptr;
    // Empty uses the application's image loading.
    AtlasImageLoader imageLoader;
    int screenWidth = 1024;
    int screenHeight = 768;
};
