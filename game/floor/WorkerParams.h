#pragma once

// The workers' parameters: one record per "workers/worker" element of the configuration, kept by
// name (a worker finds its record by its skin), and the tidiness levels all workers share.

#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <string>

class KtItem;

struct WorkerParams
{
    std::string name;
    // Seconds of one work.
    float workTime = 0.0f;
    // Tidiness per second: recovered while idle or ready, lost while working.
    float tidinessUp = 0.0f;
    float tidinessDown = 0.0f;
    // The frame at which the greeting clip halts.
    int32_t directCharacterBreakFrame = 0;
    // Read and kept; nothing uses it.
    float directCharacterBreakTime = 0.0f;
    // Factors on the loss and on work_time when the tidiness or speed upgrade is bought.
    float upgradeTidinessDown = 1.0f;
    float upgradeWorkSpeed = 1.0f;
    // The random pause before "idle_green" / "idle_red" play again, and the frame they wait at.
    float idleRestartMin = 0.0f;
    float idleRestartMax = 0.0f;
    int32_t idleStopFrame = 0;
    std::string workSound;
    // The product code the worker makes, and the word its bubble shows while it is ready.
    std::string product;
    std::string productType;

    // The level overrides: the flag, the values they replaced and the start tidiness.
    bool overridden = false;
    float savedTidinessDown = 0.0f;
    float savedTidinessUp = 0.0f;
    float savedWorkTime = 0.0f;
    float overrideStartTidiness = 0.0f;
    // 1, 2, 3, ... in load order, counting on over repeated loads.
    int32_t serial = 0;
    // The worker item using the record, or null.
    KtItem* owner = nullptr;
};

// The defaults a record or the "workers" element takes for a missing number.
inline constexpr float kDefaultWorkTime = 5.0f;
inline constexpr float kDefaultTidinessUp = 5.0f;
inline constexpr float kDefaultTidinessDown = 5.0f;
inline constexpr float kDefaultTidinessGreenLevel = 60.0f;
inline constexpr float kDefaultTidinessYellowLevel = 30.0f;
inline constexpr float kDefaultTidinessRedLevel = 15.0f;

// The shared tidiness levels of the "workers" element (the status meters read them too).
extern float gTidinessGreenLevel;
extern float gTidinessYellowLevel;
extern float gTidinessRedLevel;

// Empties the table, then reads the "workers" element below the configuration root. An element
// without "name" is skipped and a repeated name keeps the first, each with one "WARNING: "; a
// missing number takes its default with one "WARNING: " naming it.
void LoadWorkersConfig(XmlNode configRoot);
void UnloadWorkerTable();
// The record of that name or null; when both exist the owner becomes its owner.
WorkerParams* FindWorkerParams(const std::string& name, KtItem* owner);
// Clears every record's owner (level unload).
void DetachWorkerParams();
