#pragma once

// The base of a cutscene's actors: one line of an episode that sets or animates one property of
// an object, or of every object of a group.

#include "game/shell/XmlHelpers.h"

#include <vector>

class ComixScene;
class KtComixObject;

class KtComixActor
{
public:
    using Targets = std::vector<KtComixObject*>;

    KtComixActor() = default;
    virtual ~KtComixActor() = default;
    KtComixActor(const KtComixActor&) = delete;
    KtComixActor& operator=(const KtComixActor&) = delete;

    // Reads the actor; false (with one warning) when it cannot act.
    virtual bool Load(ComixScene& scene, XmlNode element) { return false; }
    // When the actor's work is over, in seconds from the episode start.
    virtual float GetEndTime() const { return 0.0f; }
    // t: seconds since the episode started.
    virtual void Update(float t) {}
    // The episode is skipped at this cutscene clock.
    virtual void Skip(float clock) {}
    // The episode ended.
    virtual void Finish() {}

    const Targets& GetTargets() const { return mTargets ? *mTargets : mOwnTargets; }

protected:
    // "object" (which wins over "group") or "group"; false with a warning when neither names
    // something of the scene.
    bool ResolveTarget(ComixScene& scene, XmlNode element);

private:
    Targets mOwnTargets;
    const Targets* mTargets = nullptr;
};
