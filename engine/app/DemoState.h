#pragma once
// The recorder's and the player's state on the application base: whether a demo is recorded or
// played, the command stream, the recording's markers and length, and the player's controls.
#include "engine/app/DemoPlayerDialog.h"
#include "engine/diag/DemoFile.h"
#include "engine/diag/DemoStream.h"
#include "engine/diag/HTTPTransfer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {

class Font;

struct DemoState
{
    bool recording = false;
    bool playing = false;
    // Set when a close request has been handled: later outside queries answer without the
    // stream, which holds nothing more for them.
    bool closing = false;
    std::string prefix = "kestoapp";
    std::string path = "kestoapp.dmo";
    // A numbered recording or playback asked for on the command line ("-recnum", "-playnum"):
    // the count, resolved once the folder of the demo files is known; -1 when none.
    int numberedRecordCount = -1;
    int numberedPlayCount = -1;
    DemoStream stream;
    // While playing: the update count the file was written at.
    int32_t recordedUpdates = 0;
    // The recording says start-up loading has finished.
    bool loadingDone = false;
    // A later load's hand-over mark has played and the program has not handed the load over yet.
    bool loadHandOverDue = false;
    std::vector<DemoMarker> markers;

    // ---- Player controls (the speed is the application's update-speed multiplier) ----------
    bool paused = false;
    int32_t jumpTarget = 0;
    bool fastForward = false;
    bool singleStepDraw = false;
    bool fastForwardMuted = false;
    double rememberedMusicVolume = 0;
    double rememberedSoundVolume = 0;
    uint32_t lastFastDraw = 0;
    // Playback pacing calls in progress: more than one while a modal loop steps the program
    // from inside an update.
    int paceDepth = 0;
    // Shut down once the stream is exhausted and the game stands at its last command.
    bool exitAtEnd = false;
    bool ended = false;
    // The player's open dialog (it stops the playback while open) and its font.
    std::unique_ptr<DemoPlayerDialog> dialog;
    std::shared_ptr<Font> dialogFont;
    // Hands the HTTP transfers' results to the recording and back.
    std::unique_ptr<HTTPTransferRecorder> httpRecorder;
};

} // namespace Kesto
