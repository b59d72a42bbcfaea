#pragma once

// Level rules and a heroine the floor's objects can be tested against.

#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/LevelRules.h"

#include <set>
#include <string>
#include <vector>

namespace ItemTest {

// Installed while it lives: holds the tutorial events listed, answers the upgrades listed
// ("skin:name"), freezes on demand and records what is reported.
class FakeRules : public LevelRules
{
public:
    FakeRules() { mOld = SetLevelRules(this); }
    ~FakeRules() override { SetLevelRules(mOld); }
    FakeRules(const FakeRules&) = delete;
    FakeRules& operator=(const FakeRules&) = delete;

    bool IsTutorialEventAllowed(int key) override { return held.count(key) == 0; }
    void FireTutorialEvent(int key) override { fired.push_back(key); }
    void FailNoBreakdowns() override { ++breakdowns; }
    bool HasUpgrade(std::string_view object, std::string_view name) override
    {
        return upgrades.count(std::string(object) + ":" + std::string(name)) != 0;
    }
    bool IsFreezeRunning() override { return frozen; }

    std::set<int> held;
    std::set<std::string> upgrades;
    bool frozen = false;
    std::vector<int> fired;
    int breakdowns = 0;

private:
    LevelRules* mOld = nullptr;
};

// A walker named "boss" with two hands, the heroine while it lives.
class FakeHeroine : public KtItem, public HeroineHands
{
public:
    explicit FakeHeroine(const std::string& hand1 = "", const std::string& hand2 = "")
    {
        mName = "boss";
        SetHands(hand1, hand2);
        SetHeroine(this);
    }
    ~FakeHeroine() override
    {
        if (GetHeroine() == this)
            SetHeroine(nullptr);
    }
};

} // namespace ItemTest
