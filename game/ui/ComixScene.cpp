/*
 * Builds a cutscene from its document and plays it. Load empties the scene, then reads objects,
 * groups and episodes in that order, because groups name objects and actors point at both. For
 * playback the owner moves the clock and calls UpdateEpisodes, which updates the episodes started
 * so far and goes on to the next when the current one has run out. Once mCurrentEpisode equals the
 * number of episodes, the cutscene is over. The object list owns the objects; the name map and the
 * groups hold plain pointers to them.
 */
#include "game/ui/ComixScene.h"

#include "engine/graphics/Graphics.h"
#include "game/shell/GameLog.h"
#include "game/ui/AtlasPack.h"
#include "game/ui/ComixActorFactory.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixObjectSound.h"
#include "game/ui/KtComixObjectText.h"

ComixScene::ComixScene(ComixServices services) : mServices(std::move(services))
{}

ComixScene::~ComixScene()
{
    // Member destruction alone would delete the atlas pack first, as it is declared last, while
    // pictures still point at it.
    Clear();
}

void ComixScene::Clear()
{
    for (const std::unique_ptr<KtComixObject>& object : mObjects)
        object->Stop();
    // Actors point at objects and groups, pictures at the atlas pack: they go first.
    mEpisodes.clear();
    // Groups and the name map hold plain pointers, so they are emptied before the objects are
    // deleted.
    mGroups.clear();
    mObjectsByName.clear();
    mObjects.clear();
    mAtlasPack.reset();
    mClock = 0.0f;
    mCurrentEpisode = 0;
}

void ComixScene::Load(XmlNode comix)
{
    Clear();
    mClearBack = false;
    mDefaultTopOffset = 0;
    mDefaultLineSpace = 0;
    if (!comix)
        return;
    std::string atlasPack;
    // The pack must exist before LoadObjects runs, since pictures are looked up in it first.
    if (XmlGetAttrStringA(comix, "atlaspack", atlasPack))
        mAtlasPack = std::make_unique<AtlasPack>(atlasPack, mServices.imageLoader);
    XmlGetAttrBoolA(comix, "clearBack", mClearBack);
    XmlGetAttrIntSigned(comix, "default_top_offset", mDefaultTopOffset);
    XmlGetAttrIntSigned(comix, "default_line_space", mDefaultLineSpace);
    // A document that writes 0 gets -1 too; other values stay.
    if (mDefaultLineSpace == 0)
        mDefaultLineSpace = -1;

    LoadObjects(comix);
    LoadGroups(comix);
    LoadEpisodes(comix);

    mClock = 0.0f;
    mCurrentEpisode = 0;
    if (!mEpisodes.empty())
        mEpisodes.front()->start = 0.0f;
}

void ComixScene::LoadObjects(XmlNode comix)
{
    XmlForEachNode(comix, "objects/object", [this](XmlNode element) {
        std::string type;
        if (!XmlGetAttrStringA(element, "type", type)) {
            Log("WARNING: Object type not defined.");
            return true;
        }
        std::unique_ptr<KtComixObject> object;
        if (type == "pic")
            object = std::make_unique<KtComixObjectPic>();
        else if (type == "text")
            object = std::make_unique<KtComixObjectText>();
        else if (type == "sound" || type == "music")
            object = std::make_unique<KtComixObjectSound>(type == "music");
        if (!object) {
            Log("WARNING: Unknown object type '%s'.", type.c_str());
            return true;
        }
        std::string name;
        XmlGetAttrStringA(element, "name", name);
        // The first object of a name wins, and a duplicate is dropped before its Load. An empty
        // name is a key like any other.
        if (mObjectsByName.count(name) != 0) {
            Log("WARNING: more then one object with name '%s'", name.c_str());
            return true;
        }
        object->SetName(name);
        object->Load(*this, element);
        // The plain pointer stays valid after the move below, which hands over ownership and
        // leaves the object where it is.
        mObjectsByName.emplace(name, object.get());
        mObjects.push_back(std::move(object));
        return true;
    });
}

void ComixScene::LoadGroups(XmlNode comix)
{
    XmlForEachNode(comix, "objectGroups/group", [this](XmlNode element) {
        std::string name;
        XmlGetAttrStringA(element, "name", name);
        Group members;
        for (XmlNode member : element.children("object")) {
            std::string objectName;
            XmlGetAttrStringA(member, "name", objectName);
            KtComixObject* object = FindObject(objectName);
            if (object == nullptr) {
                Log("WARNING: Object with name '%s' not found. (group '%s')", objectName.c_str(),
                    name.c_str());
                continue;
            }
            members.push_back(object);
        }
        // Checked only after the members are read, so a duplicate group still logs its missing
        // objects.
        if (mGroups.count(name) != 0) {
            Log("WARNING: More then one object groups with name '%s'", name.c_str());
            return true;
        }
        mGroups.emplace(name, std::move(members));
        return true;
    });
}

void ComixScene::LoadEpisodes(XmlNode comix)
{
    XmlForEachNode(comix, "episodes/episode", [this](XmlNode element) {
        auto episode = std::make_unique<ComixEpisode>();
        XmlGetAttrFloat(element, "finish_delay", episode->finishDelay);
        for (XmlNode actorElement : element.children("actor")) {
            if (std::unique_ptr<KtComixActor> actor = ComixActorFactory(*this, actorElement))
                episode->Add(std::move(actor));
        }
        // An episode without actors is kept as well; its duration is 0, so it lasts for its finish
        // delay.
        mEpisodes.push_back(std::move(episode));
        return true;
    });
}

void ComixScene::UpdateEpisodes()
{
    if (!HasCurrentEpisode())
        return;
    // Past episodes keep being updated, each against its own start: at clock 10 one that started
    // at 4 gets 6.
    for (int i = 0; i <= mCurrentEpisode; ++i)
        mEpisodes[size_t(i)]->Update(mClock);
    // With start 2, duration 3 and delay 1 the episode still runs at clock 6 and ends just after
    // it. The negated test also moves on when a value is NaN.
    if (!(mClock <= mEpisodes[size_t(mCurrentEpisode)]->GetEnd()))
        Next();
}

void ComixScene::Skip()
{
    if (!HasCurrentEpisode())
        return;
    mEpisodes[size_t(mCurrentEpisode)]->Skip(mClock);
    Next();
}

void ComixScene::Next()
{
    if (!HasCurrentEpisode())
        return;
    // After Skip the actors get both calls, Skip first and then Finish.
    mEpisodes[size_t(mCurrentEpisode)]->Finish();
    ++mCurrentEpisode;
    if (HasCurrentEpisode()) {
        ComixEpisode& episode = *mEpisodes[size_t(mCurrentEpisode)];
        // The next episode starts at the present clock, not at the old end: with end 6 and clock
        // 6.1 it starts at 6.1. The update below gives its actors time 0 at once, before the next
        // Draw.
        episode.start = mClock;
        episode.Update(mClock);
    }
}

void ComixScene::Draw(Kesto::Graphics& g, int screenWidth, int screenHeight)
{
    if (mClearBack)
        g.FillRect(0, 0, screenWidth, screenHeight);
    // Later objects paint over earlier ones.
    for (const std::unique_ptr<KtComixObject>& object : mObjects)
        object->Draw(g);
}

KtComixObject* ComixScene::FindObject(const std::string& name) const
{
    const auto found = mObjectsByName.find(name);
    return found == mObjectsByName.end() ? nullptr : found->second;
}

const ComixScene::Group* ComixScene::FindGroup(const std::string& name) const
{
    const auto found = mGroups.find(name);
    return found == mGroups.end() ? nullptr : &found->second;
}
