#pragma once

// A cook at a table of the cafe floor. The heroine starts it; it works for its work time and then
// offers its product on the table until she takes it. Working soils it: at tidiness 0 it breaks
// down and waits, its unfinished work kept, until she cleans it with the brush; idle or ready it
// recovers. The table shows the soiling as overlay parts whose opacity follows the tidiness. Its
// parameters come from the worker record named by its skin (WorkerParams.h); the shop's speed
// and tidiness upgrades of its skin make it work faster or soil more slowly.
//
// Names: a worker "workerNN" stands at the table "tableNN"; its table carries the soiling parts
// "soiling_tableNN", "soiling_floor01" (else "02"), "soiling_front01" (else "02", may be missing)
// and the cleaning part "cleaning" (else "cleaning_small").

#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItem.h"
#include "game/shell/GameClock.h"

#include <map>
#include <memory>
#include <string>

class KtItemPart;
class KtSoundInstance;
struct WorkerParams;

class KtWorker : public KtItem, public KIStatSrc
{
public:
    enum State
    {
        kIdle = 0,
        kBroken = 1,
        kReady = 2,
        kWorking = 3,
    };

    KtWorker();
    ~KtWorker() override;

    // On: idle, tidiness 100 (or the level's override), empty product code, shown, upgrades
    // applied. Off: nothing.
    void SetActive(bool on) override;
    // "worker_up" clips chain the state's next clip; the greeting ends here.
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Broken or working.
    bool IsBusy() const override;
    // The greeting while the heroine's cursor is on it.
    void SetHighlighted(ItemPoint mouse, bool on) override;
    // Parameters by skin, the work sound, the idle restarts, the table and its parts. A worker
    // whose skin names no record logs one "ERROR: " and sits out the level (disabled).
    void ApplyLevelSettings(XmlNode levelObject) override;
    // Also deletes the work sound.
    void Clear() override;
    // Also enters the worker map.
    void LoadFromXml(XmlNode object) override;
    // Also leaves the worker map.
    void DestroyParts() override;
    void Update() override;
    // Only with the heroine: starting an idle worker, letting her take a ready product, being
    // cleaned by the brush.
    bool Interact(KtItem* other, bool testOnly) override;
    // True while the level's freeze bonus runs.
    virtual bool IsFrozen() const;

    // KtIUpgrade: the text is ignored; the speed and tidiness upgrades of the skin are looked up
    // and their parts shown accordingly.
    void ApplyUpgrade(const std::string& skin) override;

    // KIStatSrc.
    bool HasStatus() override;
    bool IsBusy() override;
    bool IsAlert() override;
    bool GetLevel(float& level) override;
    bool GetStatusWord(std::string& word) override;
    bool GetStatusGroup(std::string& group) override;
    bool GetProductType(std::string& product) override;

    // The state machine: the event is the new state (0 to 3). A call made while another one
    // runs (a clip that ends inside it) is ignored.
    void HandleEvent(int event);
    // Positive raises (at most 100); zero or negative lowers (at least 0) unless frozen or the
    // tutorial holds event 3. Returns the new tidiness.
    float AddTidiness(float delta);
    // The cleaning animation on the table; a broken worker goes back to work.
    void PlayActivation();
    // The brush: tidiness 100, the cleaning animation, the sound "worker_clean".
    void Clean();
    // The product joins the product code.
    void FinishProduct();
    // The product code does not combine with the product: nothing more to make here. Never
    // ready without parameters.
    bool IsProductReady() const;
    // work_time, times upgrade_work_speed with the speed upgrade.
    float GetWorkDuration() const;
    // Working: the share of the work still to do (1 at the start, 0 at the end); else -1.
    float GetWorkProgress() const;
    // The item named "table" + this name without its first six characters.
    KtItem* FindTable() const;
    // Whether the heroine with these hands could take the ready product (nothing changes).
    bool CanHandTake(const std::string& hand1, const std::string& hand2) const;

    int GetState() const { return mState; }
    float GetTidiness() const { return mTidiness; }
    const WorkerParams* GetParams() const { return mParams; }
    KtItem* GetTable() const { return mTable; }
    KtItemPart* GetSoilingPart(int i) const { return mSoiling[i]; }
    KtItemPart* GetCleaningPart() const { return mCleaning; }
    bool IsSpeedUpgradeBought() const { return mSpeedUpgrade; }
    bool IsTidinessUpgradeBought() const { return mTidinessUpgrade; }
    const GameTimeout& GetWorkTimer() const { return mWorkTimer; }
    KtSoundInstance* GetWorkSound() const { return mWorkSound.get(); }

private:
    void ApplySoilingAlpha();
    void StartClip(const std::string& clip);
    void TraceTidiness(float before, float after) const;

    int mState = kIdle;
    WorkerParams* mParams = nullptr;
    float mTidiness = 100.0f;
    GameTimeout mWorkTimer{true};
    bool mLastHighlight = false;
    bool mGreeting = false;
    KtItem* mTable = nullptr;
    KtItemPart* mSoiling[3] = {nullptr, nullptr, nullptr};
    KtItemPart* mCleaning = nullptr;
    KtItemPart* mSpeedUpgradePart = nullptr;
    bool mTidinessUpgrade = false;
    KtItemPart* mTidinessUpgradePart = nullptr;
    bool mSpeedUpgrade = false;
    std::unique_ptr<KtSoundInstance> mWorkSound;
};

// The worker of that name, or null.
KtWorker* FindWorker(const std::string& name);
// The workers by name, filled as they load and emptied as they are destroyed.
const std::map<std::string, KtWorker*>& GetWorkerMap();
// The cleaning bonus (mode 1 only): every enabled worker gains the amount and plays its cleaning.
void CleanAllWorkers(int mode, float amount);
