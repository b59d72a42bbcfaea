#pragma once

// One episode of a cutscene: the actors that run together from the moment it starts. It lasts
// until its last actor's end time plus its finish delay.

#include "game/ui/KtComixActor.h"

#include <memory>
#include <vector>

struct ComixEpisode
{
    // Every actor gets clock - start.
    void Update(float clock);
    // Every actor skips to its end (Skip with the cutscene clock).
    void Skip(float clock);
    // Every actor is finished.
    void Finish();
    // Appends the actor and raises the duration to its end time.
    void Add(std::unique_ptr<KtComixActor> actor);
    // The clock value after which the episode is over.
    float GetEnd() const { return start + duration + finishDelay; }

    float start = 0.0f;
    float finishDelay = 0.0f;
    float duration = 0.0f;
    std::vector<std::unique_ptr<KtComixActor>> actors;
};
