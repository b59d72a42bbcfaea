#pragma once

// What the game's widgets use of the application: the application base, its widget manager, the
// texture library, fonts, cursors, sounds, particle systems, localised texts and text variables,
// and the hook tutorial buttons report to. The application fills one record and hands it to its
// top-level dialogs; a control shares its candy parent's record. A null entry skips every call
// that needs it.

#include <functional>

namespace Kesto {
class KestoAppBase;
class WidgetManager;
} // namespace Kesto
class CursorManager;
class KtFont;
class KtSoundManager;
class LocTable;
class ParticleSystemRegistry;
class TextVarTable;
class TextureLibrary;

struct KtUiServices
{
    Kesto::KestoAppBase* app = nullptr;
    Kesto::WidgetManager* widgets = nullptr;
    TextureLibrary* textures = nullptr;
    KtFont* fonts = nullptr;
    CursorManager* cursors = nullptr;
    KtSoundManager* sounds = nullptr;
    ParticleSystemRegistry* particles = nullptr;
    LocTable* loc = nullptr;
    TextVarTable* textVars = nullptr;
    // A tutorial dialog's button was clicked (the tutorial's event 11).
    std::function<void()> tutorialButtonClicked;

    // The update step in seconds: the application's update interval, 10 ms without one.
    float UpdateSeconds() const;
};
