#pragma once
// A medal's hover hint: puts the localised title and hint into the two labels of its panel
// (a single space for an empty key, so the labels keep their height).
#include "game/ui/KtTask.h"

#include <string>

class KtText;
struct KtUiServices;

class KtSetAchDescTask final : public KtTask
{
public:
    KtSetAchDescTask() = default;
    void Set(KtText* titleLabel, KtText* hintLabel, std::string titleKey, std::string hintKey);
    void Run() override;

private:
    KtText* mTitleLabel = nullptr;
    KtText* mHintLabel = nullptr;
    std::string mTitleKey;
    std::string mHintKey;
};
