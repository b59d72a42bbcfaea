// Reads the input as one document that serves both as the configuration root and as a level
// element, and puts it through the level rules' readers: the upgrade catalogue (with every
// question, offer and purchase on a flag array, and the bought skins looked up on an empty
// floor), a survival run's stage offers taken through many stages and lives, and the rush
// counter's and the level tasks' settings.
#include "game/board/RushCounter.h"
#include "game/board/SurvivalRun.h"
#include "game/board/TaskCounters.h"
#include "game/board/UpgradeCatalogue.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document))
        return 0;
    XmlNode root = document.document_element();
    XmlNode level = document.child("level");
    if (!level)
        level = root;

    UpgradeCatalogue catalogue;
    catalogue.Load(root);
    UpgradeFlags flags{};
    catalogue.Bind(&flags);
    std::vector<UpgradeInfo*> offers;
    for (int kind = 0; kind <= 3; ++kind) {
        for (int cafe = 0; cafe <= 4; ++cafe) {
            catalogue.GetOffers(kind, cafe, offers);
            for (UpgradeInfo* entry : offers) {
                catalogue.ApplyVisualUpgrade(*entry, true, "u", "d");
                catalogue.HasUpgrade(entry->object, entry->name);
            }
            catalogue.ApplyBought(cafe, "u");
        }
    }
    for (const std::vector<UpgradeInfo>* list : {&catalogue.GetFunctional(), &catalogue.GetVisual()})
        for (const UpgradeInfo& entry : *list)
            catalogue.SetBought(entry, !catalogue.IsBought(entry));
    catalogue.Bind(nullptr);

    SurvivalRun run;
    run.LoadStages(level);
    run.Start();
    for (int stage = -2; stage < 64; ++stage) {
        run.OnStageReached(stage);
        if (stage % 3 == 0)
            run.TakePendingOffer();
        if (stage % 11 == 0)
            run.LoseLife();
    }
    while (run.HasPendingOffer())
        run.TakePendingOffer();

    RushCounter rush;
    rush.Load(root);
    TaskCounters tasks;
    tasks.Load(level);
    tasks.ResetFlags();
    for (int kind = -1; kind <= TaskCounters::kKindCount; ++kind)
        tasks.CountDown(kind);
    for (int type = -1; type <= 5; ++type)
        tasks.IsTaskDone(type, 0, 0);
    return 0;
}
