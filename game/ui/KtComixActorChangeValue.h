#pragma once

// An actor that moves one property from "val1" to "val2" between the times "t1" and "t2" of its
// episode along an easing rule, once or (with "loop") over and over. A local actor (the default)
// stops with its episode; a non-local one goes on while later episodes play.

#include "game/shell/GameLog.h"
#include "game/ui/ComixValues.h"
#include "game/ui/EasingRule.h"
#include "game/ui/KtComixActor.h"

#include <cmath>
#include <string>

template <typename T> class KtComixActorChangeValue : public KtComixActor
{
public:
    using Setter = void (*)(KtComixObject& object, const T& value);

    explicit KtComixActorChangeValue(Setter setter) : mSetter(setter) {}

    bool Load(ComixScene& scene, XmlNode element) override
    {
        if (!ResolveTarget(scene, element))
            return false;
        if (!ComixReadValue(element, "val1", mValue1)) {
            Log("WARNING: KsComixActorChangeValue - bad atribute 'val1'");
            return false;
        }
        if (!ComixReadValue(element, "val2", mValue2)) {
            Log("WARNING: KsComixActorChangeValue - bad atribute 'val2'");
            return false;
        }
        if (!XmlGetAttrFloat(element, "t1", mTime1)) {
            Log("WARNING: KsComixActorChangeValue - bad atribute 't1'");
            return false;
        }
        if (!XmlGetAttrFloat(element, "t2", mTime2)) {
            Log("WARNING: KsComixActorChangeValue - bad atribute 't2'");
            return false;
        }
        XmlGetAttrBoolA(element, "loop", mLoop);
        XmlGetAttrBoolA(element, "local", mLocal);
        std::string rule = "lerp";
        XmlGetAttrStringA(element, "rule", rule);
        mRule = FindEasingRule(rule);
        if (mRule == nullptr) {
            Log("WARNING: KsComixActorChangeValue - rule '%s' is unknown.", rule.c_str());
            return false;
        }
        return true;
    }

    float GetEndTime() const override { return mTime2; }

    void Update(float t) override
    {
        if (mDone)
            return;
        if (t >= mTime1 && (mLoop || t <= mTime2)) {
            const float span = mTime2 - mTime1;
            if (span == 0.0f) {
                // An empty interval steps straight to the end value.
                Apply(mValue2);
            } else {
                float f = (t - mTime1) / span;
                if (mLoop)
                    f -= std::floor(f);
                Apply(ComixMix(mValue1, mValue2, mRule(f)));
            }
        }
        if (t > mTime2 && !mLoop) {
            mDone = true;
            Apply(mValue2);
        }
    }

    // The clock here is the cutscene's, not the time since the episode started.
    void Skip(float clock) override
    {
        if (mTime2 >= clock || mLocal) {
            mDone = true;
            Apply(mValue2);
        }
    }

    void Finish() override
    {
        if (mLocal)
            mDone = true;
    }

    bool IsDone() const { return mDone; }
    bool IsLooping() const { return mLoop; }
    bool IsLocal() const { return mLocal; }
    EasingRule GetRule() const { return mRule; }

private:
    void Apply(const T& value)
    {
        for (KtComixObject* object : GetTargets())
            mSetter(*object, value);
    }

    T mValue1{};
    T mValue2{};
    float mTime1 = 0.0f;
    float mTime2 = 0.0f;
    bool mLoop = false;
    bool mDone = false;
    bool mLocal = true;
    EasingRule mRule = EaseLerp;
    Setter mSetter;
};
