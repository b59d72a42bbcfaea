// The demo player: the recorded commands fed to the widget manager at their updates, the
// player's keys and its part of the frame pacer.
#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/SettingsFile.h"

#include <cstdio>

namespace Kesto {

void KestoAppBase::DemoPlayCommands()
{
    DemoState& demo = *mDemo;
    if (!demo.playing)
        return;
    // A due hand-over comes before the commands recorded after it.
    if (!TakeUpDueLoad())
        return;
    while (mUpdateCount == demo.stream.GetLastCommandUpdate() && !demo.stream.IsExhausted() &&
           !mShutdown.load()) {
        if (!DemoReadCommandHeader())
            break;
        demo.stream.TakeCommand();
        PlayDemoCommand();
        if (!TakeUpDueLoad())
            break;
    }
}

bool KestoAppBase::TakeUpDueLoad()
{
    if (!mDemo->loadHandOverDue)
        return true;
    if (!TakeUpRecordedLoad())
        return false;
    mDemo->loadHandOverDue = false;
    return true;
}

bool KestoAppBase::IsDemoLoadHandOverDue() const
{
    return mDemo->playing && mDemo->loadHandOverDue;
}

void KestoAppBase::PlayDemoCommand()
{
    DemoStream& stream = mDemo->stream;
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    if (stream.IsShort()) {
        if (stream.GetCode() == int(DemoShortCode::MouseMove)) {
            stream.ReadMouseShort();
            if (manager)
                manager->MouseMove(stream.GetLastMouseX(), stream.GetLastMouseY());
        } else {
            bool press = false;
            int code = 0;
            stream.ReadMouseButton(&press, &code);
            if (!manager)
                return;
            if (press)
                manager->MouseDown(stream.GetLastMouseX(), stream.GetLastMouseY(), code);
            else
                manager->MouseUp(stream.GetLastMouseX(), stream.GetLastMouseY(), code);
        }
        PublishMousePosition(stream.GetLastMouseX(), stream.GetLastMouseY());
        return;
    }
    switch (DemoCode(stream.GetCode())) {
    case DemoCode::MouseMove:
        stream.ReadMouseLong();
        PublishMousePosition(stream.GetLastMouseX(), stream.GetLastMouseY());
        if (manager)
            manager->MouseMove(stream.GetLastMouseX(), stream.GetLastMouseY());
        break;
    case DemoCode::Activate:
        mActive = stream.ReadBit();
        OnActivateApp();
        break;
    case DemoCode::Size: {
        const bool minimized = stream.ReadBoolByte();
        if (!mShutdown.load() && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
                Mute(true);
            } else {
                Unmute(true);
                if (mWidgetManager)
                    mWidgetManager->MarkAllDirty();
            }
        }
        UpdateActivation();
        break;
    }
    case DemoCode::KeyDown: {
        const int key = stream.ReadKey();
        if (manager)
            manager->KeyDown(key);
        break;
    }
    case DemoCode::KeyUp: {
        const int key = stream.ReadKey();
        if (manager)
            manager->KeyUp(key);
        break;
    }
    case DemoCode::Char: {
        const char16_t ch = stream.ReadChar();
        if (manager)
            manager->KeyChar(ch);
        break;
    }
    case DemoCode::Close:
        mDemo->closing = true;
        Shutdown();
        break;
    case DemoCode::MouseEnter:
        mMouseInWindow = true;
        ApplyCursor();
        break;
    case DemoCode::MouseLeave:
        if (manager)
            manager->MouseExit(stream.GetLastMouseX(), stream.GetLastMouseY());
        mMouseInWindow = false;
        ApplyCursor();
        break;
    case DemoCode::LoadingDone:
        // The first mark is the start-up loading's (no later load starts before it is handed
        // over); every later one is a later load's hand-over.
        if (mDemo->loadingDone)
            mDemo->loadHandOverDue = true;
        mDemo->loadingDone = true;
        break;
    case DemoCode::Wheel: {
        const int notches = stream.ReadWheel();
        if (manager)
            manager->MouseWheel(notches);
        break;
    }
    case DemoCode::Display: {
        bool windowed = false;
        int refreshRate = 0;
        stream.ReadDisplay(&windowed, &refreshRate);
        mWindowed = windowed;
        mRefreshRate = refreshRate;
        break;
    }
    default:
        // Fillers, and the answers of outside queries, which their own callers take.
        break;
    }
}

int KestoAppBase::ShowMarkerListDialog()
{
    mDemo->dialog =
        DemoPlayerDialog::MarkerList(mDemo->markers, mUpdateCount, mDemo->recordedUpdates, mFrameTime);
    return 0;
}

int KestoAppBase::ShowJumpToTimeDialog()
{
    char text[1001] = {};
    uint32_t type = 0;
    uint32_t length = 1000;
    if (!LookUpRegistryValue("DemoJumpTime", &type, reinterpret_cast<uint8_t*>(text), &length) ||
        type != Platform::kSettingString)
        length = 0;
    mDemo->dialog =
        DemoPlayerDialog::JumpToTime(std::string(text, length), mDemo->recordedUpdates, mFrameTime);
    return 0;
}

void KestoAppBase::ApplyDemoDialogResult(DemoPlayerDialog::Result result)
{
    DemoState& demo = *mDemo;
    if (!demo.dialog || result == DemoPlayerDialog::Result::Open)
        return;
    if (result == DemoPlayerDialog::Result::Jump) {
        demo.jumpTarget = demo.dialog->GetJumpTarget();
        if (demo.dialog->GetKind() == DemoPlayerDialog::Kind::JumpToTime) {
            // Kept for the next time, beside the settings, whatever the recording holds.
            const std::string& text = demo.dialog->GetText();
            StoreRegistryValue("DemoJumpTime", Platform::kSettingString,
                               reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
        }
    }
    demo.dialog.reset();
    // The time the dialog stood open must not come back as a burst of updates.
    ClearUpdateBacklog(false);
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
}

bool KestoAppBase::PaintDemoDialog()
{
    DemoState& demo = *mDemo;
    if (!demo.dialog || mDD == nullptr || mDD->GetScreenImage() == nullptr)
        return false;
    if (!demo.dialogFont)
        demo.dialogFont = std::make_shared<SysFont>(this, "Tahoma", 8, 0, false, false, false);
    Graphics g(mDD->GetScreenImage());
    demo.dialog->Draw(g, demo.dialogFont.get());
    return true;
}

bool KestoAppBase::HandleDemoKey(uint32_t ch)
{
    DemoState& demo = *mDemo;
    if (!demo.playing)
        return false;
    if (demo.dialog) {
        ApplyDemoDialogResult(demo.dialog->KeyChar(char16_t(ch)));
        return true;
    }
    int32_t target = 0;
    if (DemoJumpTargetForKey(char16_t(ch), demo.recordedUpdates, mFrameTime, &target)) {
        demo.jumpTarget = target;
        return true;
    }
    switch (ch) {
    case '+':
        mSpeedMultiplier *= 1.5;
        return true;
    case '-':
        mSpeedMultiplier /= 1.5;
        return true;
    case '=':
        mSpeedMultiplier = 1.0;
        return true;
    case 'p':
    case 'P':
        demo.paused = !demo.paused;
        ClearUpdateBacklog(false);
        return true;
    case 'n':
    case 'N':
        demo.jumpTarget = mUpdateCount + 1;
        demo.singleStepDraw = true;
        return true;
    case 'm':
    case 'M':
        demo.fastForward = true;
        return true;
    case 's':
    case 'S':
        ToggleDemoMute();
        return true;
    case 'l':
    case 'L':
        ShowMarkerListDialog();
        return true;
    case 'j':
    case 'J':
        ShowJumpToTimeDialog();
        return true;
    default:
        return false;
    }
}

void KestoAppBase::ToggleDemoMute()
{
    DemoState& demo = *mDemo;
    if (GetMusicVolume() == 0) {
        SetMusicVolume(demo.rememberedMusicVolume);
    } else {
        demo.rememberedMusicVolume = GetMusicVolume();
        SetMusicVolume(0);
    }
    if (GetSfxVolume() == 0) {
        SetSfxVolume(demo.rememberedSoundVolume);
    } else {
        demo.rememberedSoundVolume = GetSfxVolume();
        SetSfxVolume(0);
    }
}

bool KestoAppBase::PaceDemoPlayback()
{
    DemoState& demo = *mDemo;
    Platform::Clock& clock = *mServices.clock;
    struct Nesting
    {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(demo.paceDepth);
    // The stream has run out and the game stands at its last command: a jump or fast-forward
    // would wait forever for updates that never come, silent and without drawing.
    auto heldAtEnd = [&] {
        return demo.stream.IsExhausted() && mUpdateCount == demo.stream.GetLastCommandUpdate();
    };
    // Commands due now come first, so the end of the stream is seen where it is.
    if (!demo.dialog)
        DemoPlayCommands();
    if (demo.dialog) {
        // A dialog stops the playback; the screen still shows it.
        mUpdatePendingDraw = true;
        mCursorChanged = true;
        DrawDirtyStuff();
        clock.SleepMs(uint32_t(mFrameTime));
        return false;
    }
    if (heldAtEnd()) {
        demo.fastForward = false;
        demo.jumpTarget = std::min(demo.jumpTarget, mUpdateCount);
        if (!demo.ended) {
            demo.ended = true;
            if (demo.exitAtEnd) {
                // Tells a script how far the recording went.
                std::fprintf(stderr, "Demo: played to update %d\n", int(mUpdateCount));
                // The plain shutdown: an application's own (a quit question) belongs to the
                // player, not to the end of a recording.
                KestoAppBase::Shutdown();
                return false;
            }
        }
    }
    while (mUpdateCount < demo.jumpTarget || demo.fastForward) {
        if (!demo.fastForwardMuted && !demo.singleStepDraw) {
            demo.fastForwardMuted = true;
            Mute(true);
        }
        ClearUpdateBacklog(false);
        DemoPlayCommands();
        if (mShutdown.load() || !DoUpdateFrames())
            return false;
        ProcessDeferredDeletes();
        // Inside a modal loop of the application (a question box steps the program itself from
        // an update) the loop checks its own end between steps, as it did while recording: it
        // gets the control back after every update, or it would run on past its end.
        if (demo.paceDepth > 1)
            return false;
        const uint32_t now = clock.NowMs();
        if (now - demo.lastFastDraw >= 1000 || demo.singleStepDraw) {
            demo.singleStepDraw = false;
            demo.lastFastDraw = now;
            mUpdatePendingDraw = true;
            DrawDirtyStuff();
            return false;
        }
        if (heldAtEnd())
            return false;
    }
    if (demo.fastForwardMuted) {
        demo.fastForwardMuted = false;
        Unmute(true);
    }
    return !demo.paused && mSpeedMultiplier > 0;
}

} // namespace Kesto
