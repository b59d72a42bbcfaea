/*
 * Passes each call on to the actors in the order they were added; the duration is the largest end
 * time added, never below 0.
 */
#include "game/ui/ComixEpisode.h"

void ComixEpisode::Update(float clock)
{
    for (const std::unique_ptr<KtComixActor>& actor : actors)
        actor->Update(clock - start);
}

void ComixEpisode::Skip(float clock)
{
    for (const std::unique_ptr<KtComixActor>& actor : actors)
        actor->Skip(clock);
}

void ComixEpisode::Finish()
{
    for (const std::unique_ptr<KtComixActor>& actor : actors)
        actor->Finish();
}

void ComixEpisode::Add(std::unique_ptr<KtComixActor> actor)
{
    // Read before the move below empties the pointer.
    const float end = actor->GetEndTime();
    if (end > duration)
        duration = end;
    actors.push_back(std::move(actor));
}
