#pragma once

// The base of a cutscene's objects (pictures, texts, sounds and music). Each is read from one
// "objects/object" element and found by its name; actors change it through AsPicture or AsSound.

#include "game/shell/XmlHelpers.h"

#include <string>

namespace Kesto {
class Graphics;
}
class ComixScene;
class KtComixObjectPic;
class KtComixObjectSound;

class KtComixObject
{
public:
    KtComixObject() = default;
    virtual ~KtComixObject() = default;
    KtComixObject(const KtComixObject&) = delete;
    KtComixObject& operator=(const KtComixObject&) = delete;

    virtual void Load(ComixScene& scene, XmlNode element) {}
    // Back to the state it was loaded with.
    virtual void ResetState() {}
    virtual void Draw(Kesto::Graphics& g) {}
    virtual KtComixObjectPic* AsPicture() { return nullptr; }
    virtual KtComixObjectSound* AsSound() { return nullptr; }
    // Ends what it plays.
    virtual void Stop() {}

    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }

private:
    std::string mName;
};
