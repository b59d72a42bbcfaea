/*
 * Set stores two labels with a text key for each, and every Run looks the texts up again and
 * writes them. The labels are borrowed pointers, so they must still exist when Run is called.
 */
#include "game/screens/KtSetAchDescTask.h"

#include "game/screens/ScreenTexts.h"
#include "game/ui/KtText.h"

void KtSetAchDescTask::Set(KtText* titleLabel, KtText* hintLabel, std::string titleKey, std::string hintKey)
{
    mTitleLabel = titleLabel;
    mHintLabel = hintLabel;
    mTitleKey = std::move(titleKey);
    mHintKey = std::move(hintKey);
}

void KtSetAchDescTask::Run()
{
    const std::pair<KtText*, const std::string*> lines[] = {{mTitleLabel, &mTitleKey},
                                                            {mHintLabel, &mHintKey}};
    for (const auto& [label, key] : lines) {
        // A null label is skipped on its own, so the other one still gets its text.
        if (!label)
            continue;
        label->SetText(key->empty() ? std::u16string(u" ") : ScreenText(label->GetServices(), *key));
    }
}
