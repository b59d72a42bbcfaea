#pragma once
// What follows a finished level: after the player's newest career level that names an upgrade
// and reached its goal, the "upgrade" notice and the upgrade shop; then the result. A career
// result goes into the career record, the career map marks it, the success or the failure
// debriefing opens and the profile file is saved; a survival result goes to the survival screens.
#include <functional>
#include <string>

class KtBoard_Career;
class KtBoard_Game3;

class LevelResultFlow
{
public:
    // Result codes of a career level.
    enum Code
    {
        kExpert = 0,
        kGoal = 1,
        kFailed = 2,
        kVipLost = 3,
    };

    // Where the result goes. Empty entries do nothing, except message (the application's
    // one-button box), careerMap (the application's) and save (the application's profile file).
    struct Links
    {
        // Writes the finished career level into the current player's record.
        std::function<void(int money, int code, int level)> recordResult;
        // Shows the upgrade shop; the shop calls OnShopHidden when it hides.
        std::function<void()> showShop;
        std::function<int(const std::string&)> message;
        // A finished survival run: the hi-scores or the survival chooser.
        std::function<void()> survivalResult;
        std::function<KtBoard_Career*()> careerMap;
        std::function<void()> save;
        // The level was lost by a VIP.
        std::function<bool()> vipLost;
    };

    explicit LevelResultFlow(KtBoard_Game3& board) : mBoard(board) {}

    Links& GetLinks() { return mLinks; }
    // The level has finished and the board stopped playing.
    void OnLevelFinished();
    // The upgrade shop has closed: the result follows unless the level was abandoned or the
    // board plays survival.
    void OnShopHidden(bool levelAbandoned);
    void ShowLevelResult();
    // 3 lost by a VIP, else 0 at the expert goal, 1 at the normal goal, 2 below it.
    static int ResultCode(bool vipLost, int money, int normalGoal, int expertGoal);

private:
    KtBoard_Career* CareerMap() const;

    KtBoard_Game3& mBoard;
    Links mLinks;
};
