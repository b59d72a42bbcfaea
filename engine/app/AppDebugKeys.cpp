// The engine's debug keys (developer mode only): profiling, the overlays, the video statistics,
// the 3D switch, screenshots and the image-list dump.
#include "engine/app/AppDebugOverlays.h"
#include "engine/app/KestoAppBase.h"
#include "engine/core/CritSection.h"
#include "engine/core/FileUtils.h"
#include "engine/diag/DebugKeys.h"
#include "engine/diag/DebugOverlayTexts.h"
#include "engine/diag/DebugSettings.h"
#include "engine/diag/ImageDump.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/diag/Screenshot.h"
#include "engine/diag/VideoStats.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/TexturePieceGrid.h"
#include "engine/graphics/PixelFileWriters.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/display/FrameConvert.h"

#include <ctime>
#include <vector>

namespace Kesto {
namespace {

bool WriteScreenshotPng(const std::string& path, int width, int height, const uint32_t* argb)
{
    return ImageLib::WritePngPixels(path, width, height, argb, ImageLib::kScreenshotPngLevel);
}

bool WriteDumpPng(const std::string& path, int width, int height, const uint32_t* argb)
{
    return ImageLib::WritePngPixels(path, width, height, argb);
}

// Reads only what the image already holds and converts no pixels. An image that is not a DDImage
// reports no surface, and the texture size and format keep their defaults when there is no texture
// data.
DumpImageInfo DescribeImage(MemoryImage& image)
{
    DumpImageInfo info;
    info.width = image.GetWidth();
    info.height = image.GetHeight();
    info.hasBits = image.mBits != nullptr;
    info.hasPalette = image.HasPalette();
    auto* surfaceImage = dynamic_cast<DDImage*>(&image);
    info.hasSurface = surfaceImage != nullptr && surfaceImage->HasSurface();
    info.hasTexture = image.mTextureData != nullptr;
    if (info.hasTexture) {
        info.textureBytes = image.mTextureData->mTextureMemory;
        info.textureFormat = image.mTextureData->mFormat;
    }
    info.hasNativeData = image.mNativeData != nullptr;
    info.hasRunLengthAlpha = image.mRunLengthAlpha != nullptr;
    info.hasRunLengthAdditive = image.mRunLengthAdditive != nullptr;
    info.isVolatile = image.mIsVolatile;
    info.forced = image.mForcedFlags;
    info.hasAlpha = image.mHasAlpha;
    info.hasTrans = image.mHasTrans;
    info.name = image.mName;
    return info;
}

} // namespace

bool KestoAppBase::IsDeveloperMode() const
{
    return DebugSettings::IsEnabled();
}

bool KestoAppBase::IsShiftHeld() const
{
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    return manager != nullptr && manager->mKeyDown[kDebugVkShift];
}

// The return value comes from ClassifyDebugKey alone and not from how the action went: a
// screenshot that could not be taken still returns command.handled. Consume does nothing here
// beyond passing that value on.
bool KestoAppBase::HandleDebugKey(int key)
{
    const DebugKeyCommand command = ClassifyDebugKey(key, IsShiftHeld());
    switch (command.action) {
    case DebugKeyAction::ToggleProfiling:
        if (!NamedTimerLog::IsEnabled()) {
            ClearUpdateBacklog(false);
            NamedTimerLog::Reset(false);
        } else {
            // Timing stops before the report is built, and the backlog is cleared only after the
            // box returns, so what piled up while it was open is dropped as well.
            NamedTimerLog::Stop();
            MessageBoxNarrow(NamedTimerLog::Report(), "Perf Results", 0);
            ClearUpdateBacklog(false);
        }
        break;
    case DebugKeyAction::ToggleOverlay:
    case DebugKeyAction::NextOverlayMode:
        // Both keys share this path, and the flag tells ApplyKey which one it was. Everything is
        // marked dirty for off as well as on, because a box already on the screen image stays
        // there until the widgets draw over it.
        mOverlay.ApplyKey(command.action == DebugKeyAction::NextOverlayMode);
        if (mWidgetManager)
            mWidgetManager->MarkAllDirty();
        if (mOverlay.on)
            GetDebugOverlays().RestartFrameRate();
        break;
    case DebugKeyAction::ShowVideoStats:
        ShowVideoStats();
        break;
    case DebugKeyAction::Switch3D:
        Set3DAcceleration(!Is3DAccelerated(), true);
        // The state is asked for again after the switch, so the box shows the mode now in force
        // and not the one requested.
        MessageBoxNarrow(std::string("3D-Mode: ") + (Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", 0);
        break;
    case DebugKeyAction::TakeScreenshot:
        TakeScreenshot();
        break;
    case DebugKeyAction::DumpImageList:
        DumpImageList();
        break;
    case DebugKeyAction::Consume:
    case DebugKeyAction::None:
        break;
    }
    return command.handled;
}

// Created on first use. PaintDebugOverlays tests mDebugOverlays itself instead of calling this, so
// painting never creates the object.
AppDebugOverlays& KestoAppBase::GetDebugOverlays()
{
    if (!mDebugOverlays)
        mDebugOverlays = std::make_unique<AppDebugOverlays>(this);
    return *mDebugOverlays;
}

// Renews the overlay images only; PaintDebugOverlays puts them on the screen. A mode other than 0
// or 1 draws no new box, but the demo time is still renewed while a demo plays.
void KestoAppBase::UpdateDebugOverlays()
{
    if (!mOverlay.on)
        return;
    if (mOverlay.mode == 0) {
        GetDebugOverlays().DrawFpsOverlay();
    } else if (mOverlay.mode == 1) {
        if (auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get()))
            GetDebugOverlays().DrawMouseOverlay(manager->mLastMouseX, manager->mLastMouseY);
    }
    if (IsDemoPlaying())
        GetDebugOverlays().DrawDemoTimeOverlay(
            DemoRemainingMilliseconds(mDemo->recordedUpdates, mUpdateCount, mFrameTime), mSpeedMultiplier,
            mServices.clock->NowMs());
}

// The demo dialog gets its turn even when the overlay is off, and its result is then the return
// value. Once the overlay is painted the result is true.
bool KestoAppBase::PaintDebugOverlays()
{
    const bool dialog = PaintDemoDialog();
    if (!mOverlay.on || !mDebugOverlays || mDD == nullptr)
        return dialog;
    mDebugOverlays->Paint(mDD->GetScreenImage(), mWidth, mHeight, IsDemoPlaying());
    return true;
}

std::string KestoAppBase::BuildVideoStats()
{
    VideoStats stats;
    stats.accelerated = Is3DAccelerated();
    stats.recommended = Is3DRecommended();
    stats.supported = Is3DSupported();
    if (mDD != nullptr && mDD->IsInitialised() && mDD->GetRenderDevice() != nullptr) {
        // The renderer reports the memory it has for textures; none of it is counted as used.
        const uint64_t memory = mDD->GetRenderDevice()->GetCaps().videoMemory;
        // The total is capped, not cut to its low 32 bits: 8589934592 becomes 4294967295, where a
        // bare cast would give 0.
        stats.videoTotal = static_cast<uint32_t>(std::min<uint64_t>(memory, UINT32_MAX));
        stats.videoFree = stats.videoTotal;
    }
    // The list holds plain pointers, so the lock stays held until the text is built. Images
    // without texture data count in imageCount but add no texture.
    CritSectionGuard guard(mImages->GetLock());
    const std::vector<MemoryImage*> images = mImages->GetMemoryImages();
    stats.imageCount = static_cast<int>(images.size());
    for (MemoryImage* image : images) {
        if (image->mTextureData != nullptr)
            stats.AddTexture(image->mTextureData->mFormat, image->mTextureData->mTextureMemory);
    }
    return stats.Text();
}

void KestoAppBase::ShowVideoStats()
{
    MessageBoxNarrow(BuildVideoStats(), "Video Stats", 0);
}

void KestoAppBase::TakeScreenshot()
{
    if (mDD == nullptr)
        return;
    // The display lock is held to the end, covering the file write too, while the surface itself
    // is locked only for the conversion.
    std::lock_guard<CritSection> displayLock(mDD->GetLock());
    Platform::Surface* surface = mDD->GetDrawSurface();
    if (surface == nullptr)
        return;
    Platform::LockedSurface locked;
    if (Platform::Failed(surface->Lock(&locked)))
        return;
    // The copy has no padding between rows: at 800 x 600 it holds 480000 pixels with 3200 bytes
    // per row, whatever pitch the surface has.
    std::vector<uint32_t> frame(size_t(locked.width) * size_t(locked.height));
    const bool read = Platform::ConvertToXrgb(locked.bits, locked.pitch, surface->GetFormat(), frame.data(),
                                              locked.width * 4, locked.width, locked.height);
    // Unlocked before the result is looked at, so a failed conversion cannot leave the surface
    // locked.
    surface->Unlock();
    if (!read)
        return;
    if (!WriteScreenshot(GetAppDataFolder(), locked.width, locked.height, frame.data(), &WriteScreenshotPng)
             .empty())
        ClearUpdateBacklog(false);
}

void KestoAppBase::DumpImageList()
{
    // The loading threads add images under this lock; the whole dump holds it so no image goes
    // away while it is read.
    CritSectionGuard guard(mImages->GetLock());
    const std::vector<MemoryImage*> images = mImages->GetMemoryImages();
    // Filled in the order of images, so an index means the same image in both lists; readPixels
    // relies on that.
    std::vector<DumpImageInfo> infos;
    infos.reserve(images.size());
    for (MemoryImage* image : images)
        infos.push_back(DescribeImage(*image));
    const DumpPixelReader readPixels = [&images](size_t index, std::vector<uint32_t>& pixels) {
        // GetPixels runs on a copy, not on the listed image. The words are then copied out,
        // because the copy ends with this call.
        MemoryImage copy(*images[index]);
        const uint32_t* bits = copy.GetPixels();
        if (bits == nullptr)
            return false;
        pixels.assign(bits, bits + copy.PixelCount());
        return true;
    };
    WriteImageDump(GetAppDataFolder(), infos, readPixels, {&WriteDumpPng, &ImageLib::WriteJpegPixels},
                   std::time(nullptr));
}

} // namespace Kesto
