#pragma once

// What a loaded cutscene holds and how it runs: its objects (by document order and by name),
// named groups of objects, its episodes with the clock they run on, and the atlas pack its
// pictures come from. The cutscene player owns one and decides when the clock moves.

#include "game/ui/ComixEpisode.h"
#include "game/ui/ComixServices.h"
#include "game/ui/KtComixObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {
class Graphics;
}
class AtlasPack;

class ComixScene
{
public:
    using Group = std::vector<KtComixObject*>;

    explicit ComixScene(ComixServices services = {});
    ~ComixScene();
    ComixScene(const ComixScene&) = delete;
    ComixScene& operator=(const ComixScene&) = delete;

    void SetServices(ComixServices services) { mServices = std::move(services); }
    const ComixServices& GetServices() const { return mServices; }

    // Clears what the scene holds, then reads a "comix" element: atlas pack, flags, objects,
    // groups and episodes; the clock starts at 0 with the first episode.
    void Load(XmlNode comix);
    // Stops every object, then deletes objects, groups, episodes and the atlas pack.
    void Clear();

    // Moves the clock on.
    void AdvanceClock(float seconds) { mClock += seconds; }
    // Updates every started episode with the clock and moves past the current one once it is over.
    void UpdateEpisodes();
    // Skips the current episode: its actors jump to their ends and the next one starts.
    void Skip();
    // Finishes the current episode and starts the next at the current clock.
    void Next();

    // clearBack fills the screen rectangle in the graphics' current colour; then every object
    // draws itself in document order.
    void Draw(Kesto::Graphics& g, int screenWidth, int screenHeight);

    KtComixObject* FindObject(const std::string& name) const;
    const Group* FindGroup(const std::string& name) const;
    const AtlasPack* GetAtlasPack() const { return mAtlasPack.get(); }
    const std::vector<std::unique_ptr<KtComixObject>>& GetObjects() const { return mObjects; }
    const std::vector<std::unique_ptr<ComixEpisode>>& GetEpisodes() const { return mEpisodes; }
    size_t GetGroupCount() const { return mGroups.size(); }
    // True while episodes remain.
    bool HasCurrentEpisode() const { return mCurrentEpisode < int(mEpisodes.size()); }

    float GetClock() const { return mClock; }
    void SetClock(float clock) { mClock = clock; }
    int GetCurrentEpisode() const { return mCurrentEpisode; }
    bool GetClearBack() const { return mClearBack; }
    int GetDefaultTopOffset() const { return mDefaultTopOffset; }
    // Already turned from 0 into -1.
    int GetDefaultLineSpace() const { return mDefaultLineSpace; }

private:
    void LoadObjects(XmlNode comix);
    void LoadGroups(XmlNode comix);
    void LoadEpisodes(XmlNode comix);

    ComixServices mServices;
    float mClock = 0.0f;
    int mCurrentEpisode = 0;
    std::vector<std::unique_ptr<KtComixObject>> mObjects;
    std::map<std::string, KtComixObject*> mObjectsByName;
    std::map<std::string, Group> mGroups;
    std::vector<std::unique_ptr<ComixEpisode>> mEpisodes;
    bool mClearBack = false;
    int mDefaultTopOffset = 0;
    int mDefaultLineSpace = -1;
    std::unique_ptr<AtlasPack> mAtlasPack;
};
