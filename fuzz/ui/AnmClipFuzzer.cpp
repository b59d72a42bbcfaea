// Reads the input as a ".anm" clip file, then plays every clip, updates it, seeks in it and
// stops it.
#include "game/shell/GameClock.h"
#include "game/ui/KtAnimController.h"

#include <cstdint>

// Takes a clip file through one controller shared by all its clips, so each Play starts from the
// state the previous round left. The image source gives back empty handles, so no picture files
// are needed. A file that fails to load ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    frameTime = 0.01f;
    KtAnimController controller(nullptr);
    controller.SetImageSource([](const std::string&) { return Kesto::SharedImageHandle(); });
    if (!controller.LoadFromMemory(data, size, "fuzz"))
        return 0;
    const KtAnimClipFile& file = controller.GetFile();
    for (size_t i = 0; i < file.clips.size() && i < 64; ++i) {
        const KtAnimClip& clip = file.clips[i];
        for (bool keepTime : {false, true}) {
            if (!controller.Play(clip.name, keepTime))
                continue;
            bool event = false;
            for (int step = 0; step < 20; ++step)
                controller.Update(event);
            controller.SeekFrame(clip.track.frameCount / 2);
            // With a frameCount of 10 the seeks ask for frame 5 and then 10, the count itself.
            controller.SeekFrame(clip.track.frameCount);
            for (int step = 0; step < 20; ++step)
                controller.Update(event);
            controller.GetCurrentFrameData();
            controller.GetClipDuration();
            controller.Resume();
            controller.Update(event);
        }
        controller.Stop();
    }
    // Reached even when the file has no clips.
    controller.Play("clip", false);
    return 0;
}
