/*
 * Turns the "object" or "group" name of an actor's element into the list that GetTargets returns.
 * The lookup happens once, at load, so later updates only walk that list.
 */
#include "game/ui/KtComixActor.h"

#include "game/shell/GameLog.h"
#include "game/ui/ComixScene.h"

#include <string>

bool KtComixActor::ResolveTarget(ComixScene& scene, XmlNode element)
{
    std::string object;
    std::string group;
    const bool hasObject = XmlGetAttrStringA(element, "object", object);
    const bool hasGroup = XmlGetAttrStringA(element, "group", group);
    if (hasObject) {
        KtComixObject* found = scene.FindObject(object);
        if (found == nullptr) {
            Log("WARNING: KtComixActor - object '%s' does not exist", object.c_str());
            return false;
        }
        if (hasGroup)
            Log("WARNING: KtComixActor - group '%s' and object '%s' in single actor not supported.",
                group.c_str(), object.c_str());
        // A single object becomes a list of one held by the actor, and the null mTargets makes
        // GetTargets choose it.
        mOwnTargets.assign(1, found);
        mTargets = nullptr;
        return true;
    }
    if (hasGroup) {
        const Targets* found = scene.FindGroup(group);
        if (found == nullptr) {
            Log("WARNING: KtComixActor - group '%s' does not exist", group.c_str());
            return false;
        }
        // The group's list is borrowed, not copied, so it must outlive the actor and stay where it
        // is.
        mTargets = found;
        return true;
    }
    Log("WARNING: KtComixActor - no atributes 'object' or 'group'");
    return false;
}
