/*
 * Gives one value to the actor's targets a single time. Update does it on the first call at or
 * past the set time, Skip does it at once if that has not happened yet, and mDone keeps either
 * from doing it again.
 */
#pragma once

// An actor that sets one property to "val" at time "t" of its episode (or when the episode is
// skipped before that).

#include "game/shell/GameLog.h"
#include "game/ui/ComixValues.h"
#include "game/ui/KtComixActor.h"

template <typename T> class KtComixActorSetValue : public KtComixActor
{
public:
    using Setter = void (*)(KtComixObject& object, const T& value);

    explicit KtComixActorSetValue(Setter setter) : mSetter(setter) {}

    bool Load(ComixScene& scene, XmlNode element) override
    {
        if (!ResolveTarget(scene, element))
            return false;
        if (!ComixReadValue(element, "val", mValue)) {
            Log("WARNING: KtComixActorSetValue - bad atribute 'val'");
            return false;
        }
        if (!XmlGetAttrFloat(element, "t", mTime)) {
            Log("WARNING: KtComixActorSetValue - bad atribute 't'");
            return false;
        }
        return true;
    }

    float GetEndTime() const override { return mTime; }

    void Update(float t) override
    {
        // An exact hit is not needed: with a time of 2, an update at 1.99 does nothing and one at
        // 2.01 sets the value.
        if (!mDone && t >= mTime)
            Apply();
    }

    void Skip(float) override
    {
        // The clock passed in does not matter, as the value must be in place before later episodes
        // play.
        if (!mDone)
            Apply();
    }

    bool IsDone() const { return mDone; }
    const T& GetValue() const { return mValue; }
    float GetTime() const { return mTime; }

private:
    void Apply()
    {
        for (KtComixObject* object : GetTargets())
            mSetter(*object, mValue);
        mDone = true;
    }

    T mValue{};
    float mTime = 0.0f;
    bool mDone = false;
    Setter mSetter;
};
