#pragma once

// A cutscene picture: an image of the cutscene's atlas pack or an image file, drawn through its
// current state (place, pivot, scale, angle, alpha, tint, clip rectangle) with an optional mask.

#include "engine/core/Matrix3.h"
#include "game/ui/AtlasImageRef.h"
#include "game/ui/ComixPicState.h"
#include "game/ui/KtComixObject.h"

class KtComixObjectPic : public KtComixObject
{
public:
    // The source (LoadSource), then mask, pivot, scale, visibility, alpha, angle and clip
    // rectangle; the loaded state becomes the current one.
    void Load(ComixScene& scene, XmlNode element) override;
    void ResetState() override { mState = mLoaded; }
    void Draw(Kesto::Graphics& g) override;
    KtComixObjectPic* AsPicture() override { return this; }

    // The image ("file") with position, offset and colour (default opaque white).
    virtual void LoadSource(ComixScene& scene, XmlNode element);

    // The matrix the picture is drawn through (before the atlas entry's offset).
    Kesto::Matrix3 ComputeMatrix() const;

    ComixPicState& GetState() { return mState; }
    const ComixPicState& GetState() const { return mState; }
    const ComixPicState& GetLoadedState() const { return mLoaded; }
    const AtlasImageRef& GetPicture() const { return mPicture; }
    const AtlasImageRef& GetMask() const { return mMask; }
    const std::string& GetFileName() const { return mFileName; }

protected:
    std::string mFileName;
    std::string mMaskName;
    ComixPicState mLoaded;
    ComixPicState mState;
    AtlasImageRef mPicture;
    AtlasImageRef mMask;
};
