/*
 * Builds a working mini-game from XML held in strings and lets a test step it frame by frame. The
 * string builders describe the HUD, the task panel and the pools of widgets; Rig parses them,
 * creates the dialogs and connects hooks that write into its own members. A test usually sets
 * speed and weights with SetLevel, fills remaining and loaded, calls Tick and then reads the
 * recorded vectors. Rig changes the global frame time, level rules and effect constants while it
 * lives, so its construction and destruction must bracket the whole test.
 */
#pragma once
// A mini-game in a small HUD for the tests: token pictures in a texture library of solid images,
// short effects for the tokens, flashes and task ghosts, a task panel with five icons, the
// tutorial's gate, and hooks that record the bonuses, landed chains, sounds and escape menu.
#include "game/board/KtMiniGame.h"
#include "game/effects/EffectDocument.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/ui/KtButton.h"
#include "tests/game/ui/UiTestSupport.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace MiniGameTest {

// Five kinds with three suffixes give 15 names, from bonus0100, bonus0100_e and bonus0100_s to
// bonus0500_s, and the task panel's picture makes 16. A picture used in the XML below has to be
// listed here or among the fixture's own to be found.
inline std::vector<std::string> TokenPictureIds()
{
    std::vector<std::string> ids;
    // The names count kinds from 1, while the arrays in Rig are indexed from 0.
    for (int kind = 1; kind <= 5; ++kind)
        for (const char* suffix : {"", "_e", "_s"})
            ids.push_back("bonus0" + std::to_string(kind) + "00" + suffix);
    ids.push_back("achievment");
    return ids;
}

// A token shows in 0.05 s, a click or a plain chain hides it after 0.1 s, and so does the end of
// its flight (long before the 1 s flight itself ends); a flash shows and hides within 0.1 s.
inline const char* kEffects = R"(<effects>
  <constants><const name="Match3EffectFlyTime" val="1.0"/><const name="Match3PosX" val="362.0"/></constants>
  <effect name="mg_token">
    <timers>
      <timer name="show" type="usual" ftime="0.05" direction="forward">
        <control id="0" type="point" starttime="0" function="DlgShow" active="1"/>
      </timer>
      <timer name="click" type="usual" ftime="0.1" direction="forward">
        <control id="0" type="point" starttime="0.1" function="DlgHide" active="1"/>
      </timer>
      <timer name="fly" type="usual" ftime="0.1" direction="forward">
        <control id="0" type="point" starttime="0.1" function="DlgHide" active="1"/>
      </timer>
      <timer name="fade" type="usual" ftime="0.1" direction="forward">
        <control id="0" type="point" starttime="0.1" function="DlgHide" active="1"/>
      </timer>
    </timers>
    <messages>
      <message name="onshow" command="start" timer_id="show"/>
      <message name="onclick" command="start" timer_id="click"/>
      <message name="fly_and_hide" command="start" timer_id="fly"/>
      <message name="simple_hide" command="start" timer_id="fade"/>
    </messages>
  </effect>
  <effect name="mg_flash">
    <timers>
      <timer name="flash" type="usual" ftime="0.1" direction="forward">
        <control id="0" type="point" starttime="0" function="DlgShow" active="1"/>
        <control id="1" type="point" starttime="0.1" function="DlgHide" active="1"/>
      </timer>
    </timers>
    <messages>
      <message name="onchaincoin" command="start" timer_id="flash"/>
      <message name="onchaincleaning" command="start" timer_id="flash"/>
      <message name="onchainice" command="start" timer_id="flash"/>
      <message name="onchainhappy" command="start" timer_id="flash"/>
      <message name="onchainmomentready" command="start" timer_id="flash"/>
    </messages>
  </effect>
  <effect name="task_ghost">
    <timers>
      <timer name="show" type="usual" ftime="0.3" direction="forward">
        <control id="0" type="point" starttime="0" function="DlgShow" active="1"/>
        <control id="1" type="point" starttime="0.3" function="DlgHide" active="1"/>
      </timer>
    </timers>
    <messages>
      <message name="onshow" command="start" timer_id="show"/>
    </messages>
  </effect>
</effects>)";

// The "minigame" dialog at (0, top) of the given width with its pools.
inline std::string MiniGameXml(int trays, int flashes, int coins, int width, int top = 0)
{
    // Pool names are numbered from 1 without gaps, and a count of 0 leaves that pool out. Small
    // counts let a test run a pool dry.
    std::string xml = "<element type=\"ktdialog\" name=\"minigame\" x=\"0\" y=\"" + std::to_string(top) +
                      "\" width=\"" + std::to_string(width) + "\" height=\"768\" mousevisible=\"0\">";
    // Two pictures at 100 per second last about 0.02 s, so the coin animation is over within a few
    // ticks.
    for (int i = 1; i <= coins; ++i)
        xml += "<element type=\"kttext\" name=\"coin_anim" + std::to_string(i) +
               "\" width=\"400\" height=\"260\" visible=\"0\">"
               "<texture id=\"normal\" texture=\"coins\" fps=\"100\" count=\"2\" oneshot=\"1\"/>"
               "</element>";
    // Flashes start hidden; the show control at time 0 of the mg_flash timer reveals them and the
    // one at 0.1 s hides them again.
    for (int i = 1; i <= flashes; ++i)
        xml += "<element type=\"kttext\" name=\"effect_elem" + std::to_string(i) +
               "\" width=\"72\" height=\"84\" visible=\"0\" effect=\"mg_flash\">"
               "<texture id=\"normal\" texture=\"bonus0100_s\"/></element>";
    // The trays are the buttons that show tokens. They take all their timing from mg_token, so
    // changing a length in kEffects changes how many ticks a test must run.
    for (int i = 1; i <= trays; ++i)
        xml += "<element type=\"ktbutton\" name=\"tray" + std::to_string(i) +
               "\" width=\"50\" height=\"50\" visible=\"0\" effect=\"mg_token\">"
               "<texture id=\"normal\" texture=\"bonus0100\"/><texture id=\"over\" texture=\"bonus0100_e\"/>"
               "<texture id=\"down\" texture=\"bonus0100\"/><texture id=\"disabled\" texture=\"bonus0100\"/>"
               "</element>";
    return xml + "</element>";
}

// The task panel: icon i at (362 + 60 (i - 1), 6) with its ghost, each with a progress and a
// number picture.
inline std::string TaskPanelXml()
{
    // The names, misspelling included, are the keys by which the widgets are looked up, so they
    // must stay as they are in step with TaskWidget and Tick.
    std::string xml =
        "<element type=\"ktdialog\" name=\"achievments\" width=\"1024\" height=\"100\" visible=\"1\">";
    for (int i = 1; i <= 5; ++i) {
        // The third icon, for example, stands at x = 362 + 2 * 60 = 482. The 362 is also the value
        // of Match3PosX in kEffects, so the two should change together.
        const std::string at =
            "x=\"" + std::to_string(362 + (i - 1) * 60) + "\" y=\"6\" width=\"60\" height=\"90\"";
        const std::string parts =
            "<element type=\"kttext\" name=\"achiev_pr\" width=\"60\" height=\"90\" visible=\"1\">"
            "<texture id=\"normal\" texture=\"achievment\"/></element>"
            "<element type=\"kttext\" name=\"achiev_nm\" width=\"60\" height=\"90\" visible=\"1\">"
            "<texture id=\"normal\" texture=\"achievment\"/></element>";
        xml += "<element type=\"ktdialog\" name=\"achiev_" + std::to_string(i) + "\" " + at +
               " visible=\"1\">" + parts + "</element>";
        // The ghost shares the icon's place and parts. Only its name, its hidden start and its
        // effect differ, so it covers the icon exactly while it shows.
        xml += "<element type=\"ktdialog\" name=\"achiev_" + std::to_string(i) + "_ghost\" " + at +
               " visible=\"0\" effect=\"task_ghost\">" + parts + "</element>";
    }
    return xml + "</element>";
}

// The tutorial's gate: blocked keys, and blocking 7 blocks every key.
class GateRules : public LevelRules
{
public:
    // SetLevelRules hands back the rules it replaces. The destructor reinstalls them, so nested
    // gates must be destroyed in the reverse order of their creation.
    GateRules() : mPrevious(SetLevelRules(this)) {}
    ~GateRules() override { SetLevelRules(mPrevious); }
    bool IsTutorialEventAllowed(int key) override { return blocked.count(7) == 0 && blocked.count(key) == 0; }
    // Every key is recorded, blocked or not, since the check is left to the caller; a blocked key
    // in fired means that the caller did not ask first.
    void FireTutorialEvent(int key) override { fired.push_back(key); }

    std::set<int> blocked;
    std::vector<int> fired;

private:
    LevelRules* mPrevious;
};

// Members are built in the order they are declared and destroyed in reverse. The services, effects
// and gate therefore stand before the hud and outlive it.
struct Rig
{
    explicit Rig(int trays = 20, int flashes = 20, int coins = 2, int width = 300, int top = 0)
    {
        // The frame time is global. At 0.01 s a tick, the 0.05 s show timer needs about 5 ticks
        // and the 0.1 s timers about 10.
        savedFrameTime = frameTime;
        frameTime = 0.01f;
        // The minigame element lies beside the hud, not inside it, because the dialog is made by
        // hand from the root below and then added under that name.
        document = UiTest::Parse(
            "<root><element type=\"ktdialog\" name=\"hud\" width=\"1024\" height=\"768\" "
            "visible=\"1\">" +
            TaskPanelXml() + "</element>" + MiniGameXml(trays, flashes, coins, width, top) + "</root>");
        hud = std::make_unique<KtDialog>(nullptr, &ui.services);
        hud->LoadByName(document.child("root"), "hud");
        hud->SetVisible(true);
        // The rig keeps a bare pointer and never deletes it; the game belongs to the hud's named
        // children and must not be touched once the hud is gone.
        game = new KtMiniGame(hud.get(), nullptr, document.child("root"));
        hud->AddNamedChild("minigame", game);
        game->SetVisible(true);
        KtMiniGame::Hooks hooks;
        hooks.applyBonus = [this](int kind, int strength) { bonuses.emplace_back(kind, strength); };
        hooks.taskRemaining = [this](int kind) { return remaining[size_t(kind)]; };
        hooks.taskLoaded = [this](int kind) { return loaded[size_t(kind)]; };
        // A landing is noted even when nothing remains, while the count stops at 0: with remaining
        // at 1, two landings give two entries in landed and a remaining of 0.
        hooks.countDownTask = [this](int kind) {
            landed.push_back(kind);
            if (remaining[size_t(kind)] > 0)
                --remaining[size_t(kind)];
        };
        hooks.escapeMenuVisible = [this] { return escapeMenu; };
        hooks.playSound = [this](const std::string& name) { sounds.push_back(name); };
        game->SetHooks(std::move(hooks));
    }
    ~Rig()
    {
        // The hud goes first, while the members its hooks write to still exist and the test's
        // frame time still holds. Only then are the global values put back for the next test.
        hud.reset();
        frameTime = savedFrameTime;
        ResetEffectConstants();
    }

    // The belt's speed; every weight 0 unless given.
    void SetLevel(float speed, std::array<float, kMiniGameKindCount> weights = {})
    {
        // This bypasses the reading of level XML, so the weights reach the game exactly as given,
        // without being normalised.
        MiniGameParams params;
        params.speed = speed;
        params.weights = weights;
        game->ApplyLevelParams(params);
    }

    // One update of the dialog, then of its children, as the widget tree runs them.
    void Tick(int frames = 1)
    {
        // The game runs before its children, so a message it sends in Update is seen by their
        // effects in the same tick. The task panel's children are updated too, or the ghosts would
        // never finish; the hud's own Update is not called.
        for (int i = 0; i < frames; ++i) {
            game->Update();
            for (const auto& [name, child] : game->GetNamedChildren())
                child->Update();
            for (const auto& [name, child] : hud->GetChild("achievments")->GetNamedChildren())
                child->Update();
        }
    }

    // The kinds keep the order of the conveyor, which lets a test compare the whole belt with one
    // vector.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const KtMiniGame::ConveyorToken& token : game->GetConveyor())
            kinds.push_back(token.kind);
        return kinds;
    }

    // Takes the full name, such as achiev_2 or achiev_2_ghost, and finds only direct children of
    // the panel.
    KtCandyWidget* TaskWidget(const std::string& name) const
    {
        return hud->GetChild("achievments")->GetChild(name);
    }

    UiTest::UiServicesFixture ui{TokenPictureIds()};
    UiTest::EffectFile effects{kEffects};
    GateRules gate;
    // Nodes passed to the dialogs are handles into this document, so it lives as long as the rig.
    XmlDocument document;
    std::unique_ptr<KtDialog> hud;
    KtMiniGame* game = nullptr;
    std::vector<std::pair<int, int>> bonuses;
    // Both arrays are what the hooks answer from, and a test sets them directly. They start at 0,
    // meaning that no task is open.
    std::array<int, kMiniGameKindCount> remaining{};
    std::array<int, kMiniGameKindCount> loaded{};
    std::vector<int> landed;
    std::vector<std::string> sounds;
    bool escapeMenu = false;
    float savedFrameTime = 0.0f;
};

} // namespace MiniGameTest
