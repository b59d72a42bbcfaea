/*
 * Builds a two-state box out of six textures and switches its look by hiding and showing them.
 * Loading hands each texture to the base widget, which owns and draws it, and keeps a plain
 * pointer in one of two three-entry sets. Input handlers and SetChecked only change state or mark
 * the widget dirty; the look follows at the next Update, which picks the one texture to show.
 */
#include "game/ui/KtCheckBox.h"

#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtControlXml.h"
#include "game/ui/KtTexture.h"

#include <cstring>

KtCheckBox::KtCheckBox(KtCandyWidget* candyParent, const KtUiServices* services)
    : KtCandyWidget(candyParent, services)
{}

void KtCheckBox::SetChecked(bool checked)
{
    mChecked = checked;
    MarkDirty();
}

bool KtCheckBox::LoadFromXml(XmlNode element, const KtUiServices& services)
{
    struct Slot
    {
        const char* id;
        KtTexture** texture;
    };
    const Slot slots[] = {
        {"normal", &mUncheckedSet[kNormal]},     {"over", &mUncheckedSet[kOver]},
        {"disabled", &mUncheckedSet[kDisabled]}, {"check_normal", &mCheckedSet[kNormal]},
        {"check_over", &mCheckedSet[kOver]},     {"check_disabled", &mCheckedSet[kDisabled]},
    };
    // Must run before the textures load, since it reads the width and height they are given below.
    LoadAttributes(element);
    TextureLibrary& library = KtControlXml::Textures(services);
    std::string missing;
    for (const Slot& slot : slots) {
        XmlNode found;
        // The first texture element with the wanted id wins, so later duplicates are ignored.
        for (XmlNode child = element.child("texture"); child && !found;
             child = child.next_sibling("texture")) {
            char id[128] = {};
            if (XmlGetAttr(child, "id", id, sizeof(id)) && std::strcmp(id, slot.id) == 0)
                found = child;
        }
        if (!found) {
            missing += missing.empty() ? slot.id : std::string(", ") + slot.id;
            continue;
        }
        auto* texture = new KtTexture();
        texture->LoadFromXml(found, mWidth, mHeight, library);
        // The widget owns and draws them all; Update decides which one shows.
        SetTexture(0, texture);
        *slot.texture = texture;
    }
    // Textures that were found stay in place even on failure; a missing one leaves its slot null,
    // which Update allows for.
    if (!missing.empty()) {
        Log("ERROR: check box \"%s\" lacks the textures %s; it toggles without showing them",
            KtControlXml::NameOf(element).c_str(), missing.c_str());
        return false;
    }
    return true;
}

void KtCheckBox::Update()
{
    KtCandyWidget::Update();
    for (KtTexture* texture : mCheckedSet)
        if (texture)
            texture->SetVisible(false);
    for (KtTexture* texture : mUncheckedSet)
        if (texture)
            texture->SetVisible(false);
    KtTexture* const* set = mChecked ? mCheckedSet : mUncheckedSet;
    KtTexture* shown = set[kNormal];
    // Disabled wins over hovering. A missing or empty over texture falls back to normal, but a
    // missing disabled one does not: then nothing is shown.
    if (mDisabled)
        shown = set[kDisabled];
    else if (mIsOver && set[kOver] && !set[kOver]->IsEmpty())
        shown = set[kOver];
    if (shown)
        shown->SetVisible(true);
}

void KtCheckBox::Draw(Kesto::Graphics* g)
{
    PrepareColor(g);
    KtCandyWidget::Draw(g);
}

void KtCheckBox::MouseEnter()
{
    KtCandyWidget::MouseEnter();
    MarkDirty();
}

void KtCheckBox::MouseLeave()
{
    KtCandyWidget::MouseLeave();
    MarkDirty();
}

void KtCheckBox::MouseUp(int x, int y, int button, int clickCount)
{
    // A press released after leaving the box changes nothing.
    if (mIsOver)
        mChecked = !mChecked;
    MarkDirty();
}

std::string KtCheckBox::DescribeState() const
{
    return mChecked ? "checked=1" : "checked=0";
}
