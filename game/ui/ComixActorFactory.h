#pragma once

// Makes the actor an "actor" element asks for: its "action" chooses the value type and the
// property it changes (21 set_* and 17 change_* actions).

#include "game/shell/XmlHelpers.h"

#include <memory>
#include <string>
#include <vector>

class ComixScene;
class KtComixActor;

// The loaded actor, or null (with a warning) for an unknown action or an actor that does not
// load.
std::unique_ptr<KtComixActor> ComixActorFactory(ComixScene& scene, XmlNode element);

// Every action name, set_* first, in table order.
std::vector<std::string> ComixActionNames();
