// Reads the input as one document and puts it through the readers of the level's rules: the
// bonus rush's "bonus_config", the level tasks' "achparams" and the mini-game's "partparams"
// (the document element serves as the configuration root and as the level element). The rush
// counter then runs for a while with quick work, and a mini-game without pictures plays with the
// read settings: random tokens come, slide and chain, some are clicked away, and the chains count
// the tasks down; the task panel's cells are computed for every counter.
#include "game/board/KtMiniGame.h"
#include "game/board/MiniGameParams.h"
#include "game/board/RushCounter.h"
#include "game/board/TaskCounters.h"
#include "game/board/TaskPanel.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/KtButton.h"

#include <cstdint>
#include <string>

namespace {

// A mini-game with a few more buttons and flashes than the belt holds, and one coin burst.
std::string MiniGameDocument()
{
    std::string xml = "<root><element type=\"ktdialog\" name=\"minigame\" width=\"1024\" height=\"768\">"
                      "<element type=\"kttext\" name=\"coin_anim01\" width=\"400\" height=\"260\"/>";
    for (int i = 1; i <= 20; ++i) {
        xml += "<element type=\"kttext\" name=\"effect_elem" + std::to_string(i) +
               "\" width=\"72\" height=\"84\"/>";
        xml +=
            "<element type=\"ktbutton\" name=\"tray" + std::to_string(i) + "\" width=\"50\" height=\"50\"/>";
    }
    return xml + "</element></root>";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    const XmlNode root = document.document_element();
    frameTime = 0.01f;
    SeedGameRandom(uint32_t(size));

    TaskCounters tasks;
    tasks.Load(root);
    tasks.ResetFlags();
    const MiniGameParams params = ReadMiniGameParams(root);

    static XmlDocument* uiDocument = [] {
        auto* ui = new XmlDocument;
        const std::string text = MiniGameDocument();
        XmlLoadBuffer(text.data(), text.size(), *ui);
        return ui;
    }();
    KtMiniGame game(nullptr, nullptr, uiDocument->child("root"));
    game.SetVisible(true);
    KtMiniGame::Hooks hooks;
    hooks.taskRemaining = [&tasks](int kind) { return tasks.GetRemaining(kind); };
    hooks.taskLoaded = [&tasks](int kind) { return tasks.GetLoaded(kind); };
    hooks.countDownTask = [&tasks](int kind) { tasks.CountDown(kind); };
    hooks.playSound = [](const std::string&) {};
    game.SetHooks(hooks);
    game.ApplyLevelParams(params);

    RushCounter rush({[&game] { game.AddRandomToken(); }, nullptr});
    rush.Load(root);
    for (int frame = 0; frame < 1500; ++frame) {
        if (frame % 7 == 0)
            rush.OnMaterialTaken();
        if (frame % 400 == 399)
            rush.Reset();
        rush.Update(frameTime);
        if (frame % 13 == 0 && !game.GetConveyor().empty())
            game.ClickToken(game.GetConveyor()[size_t(frame) % game.GetConveyor().size()].button);
        game.Update();
        for (const auto& [name, child] : game.GetNamedChildren())
            child->Update();
    }
    for (int kind = 0; kind < kMiniGameKindCount; ++kind) {
        TaskPanel::ProgressCellRect(kind, tasks.GetLoaded(kind), tasks.GetRemaining(kind));
        TaskPanel::NumberCellRect(tasks.GetRemaining(kind), 9);
    }
    return 0;
}
