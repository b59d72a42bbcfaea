#pragma once
// The screens around a level, as the application holds them: null until built on the loading
// thread; the widget manager owns the book's screens once they are added, and the board owns
// the panels it carries as children (they go when it goes).
class KtBoard_Briefing;
class KtBoard_Career;
class KtBoard_Debriefing;
class KtBoard_EscapeMenu;
class KtBoard_Help;
class KtBoard_HiScores;
class KtBoard_LoadScreen;
class KtBoard_MainMenu;
class KtBoard_Menu;
class KtBoard_Options;
class KtBoard_Splash;
class KtBoard_Survival;
class KtBoard_Upgrade;

struct GameScreens {
    // The menu book and the screens between levels.
    KtBoard_Menu* menu = nullptr;
    KtBoard_LoadScreen* loadScreen = nullptr;
    KtBoard_Splash* splash = nullptr;
    KtBoard_MainMenu* mainMenu = nullptr;
    KtBoard_Options* options = nullptr;
    KtBoard_Help* help = nullptr;
    KtBoard_HiScores* hiScores = nullptr;
    KtBoard_Career* careerMap = nullptr;
    KtBoard_EscapeMenu* pauseMenu = nullptr;
    KtBoard_Survival* survival = nullptr;

    // The panels of a level, children of the board.
    KtBoard_Upgrade* shop = nullptr;
    KtBoard_Briefing* briefing = nullptr;
    KtBoard_Debriefing* debriefing = nullptr;
    KtBoard_Debriefing* failureDebriefing = nullptr;
};
