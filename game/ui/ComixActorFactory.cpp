/*
 * Turns an "actor" element into a loaded actor by looking its action name up in a table. Each row
 * pairs a name with a function that makes an actor for one value type and one setter, both fixed
 * as template arguments. A set_* row and the change_* row of the same property use the same
 * setter, so both write the property in the same way. Picture setters reach the object's state
 * through OnPicture; sound setters check the object's kind themselves.
 */
#include "game/ui/ComixActorFactory.h"

#include "game/shell/GameLog.h"
#include "game/ui/KtComixActorChangeValue.h"
#include "game/ui/KtComixActorSetValue.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixObjectSound.h"

#include <functional>

namespace {

using Vector = Kesto::KestoVector2;

// A picture property; sound objects are left alone.
template <typename T, void (*Change)(ComixPicState&, const T&)>
void OnPicture(KtComixObject& object, const T& value)
{
    // Change is a template argument, so each property gets its own plain function with the
    // two-parameter setter signature that MakeSet and MakeChange take.
    if (KtComixObjectPic* picture = object.AsPicture())
        Change(picture->GetState(), value);
}

// The value comes by reference even for floats and booleans, because OnPicture uses one signature
// for all value types.
void Pos(ComixPicState& s, const Vector& v)
{
    s.pos = v;
}
// Writes one component only, so y keeps its value and separate actors can drive x and y of the
// same picture.
void PosX(ComixPicState& s, const float& v)
{
    s.pos.x = v;
}
void PosY(ComixPicState& s, const float& v)
{
    s.pos.y = v;
}
void Offset(ComixPicState& s, const Vector& v)
{
    s.offset = v;
}
void OffsetX(ComixPicState& s, const float& v)
{
    s.offset.x = v;
}
void OffsetY(ComixPicState& s, const float& v)
{
    s.offset.y = v;
}
void CenterPos(ComixPicState& s, const Vector& v)
{
    s.centerpos = v;
}
void CenterPosX(ComixPicState& s, const float& v)
{
    s.centerpos.x = v;
}
void CenterPosY(ComixPicState& s, const float& v)
{
    s.centerpos.y = v;
}
void MaskStaticPos(ComixPicState& s, const Vector& v)
{
    s.maskStaticPos = v;
}
void ClipRectPos(ComixPicState& s, const Vector& v)
{
    // The clip rectangle holds ints, so the fraction is dropped towards zero: 10.9 gives 10 and
    // -0.5 gives 0. The size is left as it was.
    s.clipRect.mX = ComixFloatToInt(v.x);
    s.clipRect.mY = ComixFloatToInt(v.y);
}
void ClipRectSize(ComixPicState& s, const Vector& v)
{
    // Size and corner are truncated separately: x 10.6 with width 20.6 ends at 10 + 20 = 30, not
    // at 31.
    s.clipRect.mWidth = ComixFloatToInt(v.x);
    s.clipRect.mHeight = ComixFloatToInt(v.y);
}
void Scale(ComixPicState& s, const float& v)
{
    s.scale = v;
}
void Alpha(ComixPicState& s, const float& v)
{
    s.alpha = v;
}
void Angle(ComixPicState& s, const float& v)
{
    s.angle = v;
}
void Visible(ComixPicState& s, const bool& v)
{
    s.visible = v;
}
void StaticMask(ComixPicState& s, const bool& v)
{
    s.staticMask = v;
}
void CenterPosGlobal(ComixPicState& s, const bool& v)
{
    s.centerposGlobal = v;
}

// Sound properties; pictures are left alone.
void Play(KtComixObject& object, const bool& on)
{
    if (KtComixObjectSound* sound = object.AsSound())
        sound->SetPlaying(on);
}
void Pan(KtComixObject& object, const float& pan)
{
    if (KtComixObjectSound* sound = object.AsSound())
        sound->SetPan(pan);
}
void Volume(KtComixObject& object, const float& volume)
{
    if (KtComixObjectSound* sound = object.AsSound())
        sound->SetVolume(volume);
}

using Maker = std::unique_ptr<KtComixActor> (*)();

// The setter is a template argument and not a parameter, so that every instance takes no arguments
// and fits the Maker pointer of the table. A setter whose value type differs from T does not
// compile.
template <typename T, void (*Setter)(KtComixObject&, const T&)> std::unique_ptr<KtComixActor> MakeSet()
{
    return std::make_unique<KtComixActorSetValue<T>>(Setter);
}

// The table uses this for points and floats; the four boolean properties have set_* rows only.
template <typename T, void (*Setter)(KtComixObject&, const T&)> std::unique_ptr<KtComixActor> MakeChange()
{
    return std::make_unique<KtComixActorChangeValue<T>>(Setter);
}

struct Action
{
    // Compared exactly, with case: "set_maskstaticpos" does not find "set_maskStaticPos".
    const char* name;
    Maker make;
};

// clang-format off
const Action kActions[] = {
    {"set_pos", MakeSet<Vector, OnPicture<Vector, Pos>>},
    {"set_pos_x", MakeSet<float, OnPicture<float, PosX>>},
    {"set_pos_y", MakeSet<float, OnPicture<float, PosY>>},
    {"set_offset", MakeSet<Vector, OnPicture<Vector, Offset>>},
    {"set_offset_x", MakeSet<float, OnPicture<float, OffsetX>>},
    {"set_offset_y", MakeSet<float, OnPicture<float, OffsetY>>},
    {"set_centerpos", MakeSet<Vector, OnPicture<Vector, CenterPos>>},
    {"set_centerpos_x", MakeSet<float, OnPicture<float, CenterPosX>>},
    {"set_centerpos_y", MakeSet<float, OnPicture<float, CenterPosY>>},
    {"set_maskStaticPos", MakeSet<Vector, OnPicture<Vector, MaskStaticPos>>},
    {"set_clipRectPos", MakeSet<Vector, OnPicture<Vector, ClipRectPos>>},
    {"set_clipRectSize", MakeSet<Vector, OnPicture<Vector, ClipRectSize>>},
    {"set_scale", MakeSet<float, OnPicture<float, Scale>>},
    {"set_alpha", MakeSet<float, OnPicture<float, Alpha>>},
    {"set_angle", MakeSet<float, OnPicture<float, Angle>>},
    {"set_visible", MakeSet<bool, OnPicture<bool, Visible>>},
    {"set_staticMask", MakeSet<bool, OnPicture<bool, StaticMask>>},
    {"set_centerposGlobal", MakeSet<bool, OnPicture<bool, CenterPosGlobal>>},
    {"set_play", MakeSet<bool, Play>},
    {"set_pan", MakeSet<float, Pan>},
    {"set_volume", MakeSet<float, Volume>},
    {"change_pos", MakeChange<Vector, OnPicture<Vector, Pos>>},
    {"change_pos_x", MakeChange<float, OnPicture<float, PosX>>},
    {"change_pos_y", MakeChange<float, OnPicture<float, PosY>>},
    {"change_offset", MakeChange<Vector, OnPicture<Vector, Offset>>},
    {"change_offset_x", MakeChange<float, OnPicture<float, OffsetX>>},
    {"change_offset_y", MakeChange<float, OnPicture<float, OffsetY>>},
    {"change_centerpos", MakeChange<Vector, OnPicture<Vector, CenterPos>>},
    {"change_centerpos_x", MakeChange<float, OnPicture<float, CenterPosX>>},
    {"change_centerpos_y", MakeChange<float, OnPicture<float, CenterPosY>>},
    {"change_maskStaticPos", MakeChange<Vector, OnPicture<Vector, MaskStaticPos>>},
    {"change_clipRectPos", MakeChange<Vector, OnPicture<Vector, ClipRectPos>>},
    {"change_clipRectSize", MakeChange<Vector, OnPicture<Vector, ClipRectSize>>},
    {"change_scale", MakeChange<float, OnPicture<float, Scale>>},
    {"change_alpha", MakeChange<float, OnPicture<float, Alpha>>},
    {"change_angle", MakeChange<float, OnPicture<float, Angle>>},
    {"change_pan", MakeChange<float, Pan>},
    {"change_volume", MakeChange<float, Volume>},
};
// clang-format on

} // namespace

// Searches the table from the top and stops at the first equal name. ComixScene calls this after
// its objects and groups are loaded, since actors point at them.
std::unique_ptr<KtComixActor> ComixActorFactory(ComixScene& scene, XmlNode element)
{
    std::string action;
    XmlGetAttrStringA(element, "action", action);
    for (const Action& entry : kActions) {
        if (action != entry.name)
            continue;
        std::unique_ptr<KtComixActor> actor = entry.make();
        // The actor is deleted here when its Load fails; returning at once keeps the
        // unknown-action warning below for names that match no row.
        if (!actor->Load(scene, element))
            return nullptr;
        return actor;
    }
    Log("WARNING: Can not create actor for action '%s'", action.c_str());
    return nullptr;
}

std::vector<std::string> ComixActionNames()
{
    std::vector<std::string> names;
    for (const Action& entry : kActions)
        names.push_back(entry.name);
    return names;
}
