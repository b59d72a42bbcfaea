/*
 * Walks the calling thread's stack with libgcc's unwinder, which calls RecordFrame once per frame
 * from the innermost outwards. CaptureStack then moves the crashing frame to the front, dropping
 * the frames of the handler running above it.
 */
#include "platform/crash/CrashStack.h"

#include <unwind.h>

namespace Kesto::Platform {
namespace {

struct WalkState
{
    CrashFrame* frames;
    size_t capacity;
    size_t count;
};

_Unwind_Reason_Code RecordFrame(_Unwind_Context* context, void* argument)
{
    auto* state = static_cast<WalkState*>(argument);
    int beforeInstruction = 0;
    // beforeInstruction becomes non-zero for a frame interrupted by a signal, where pc is the
    // instruction itself and not a return address.
    uintptr_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    // Any result but _URC_NO_REASON ends the walk, so a full array stops it early.
    if (pc == 0 || state->count >= state->capacity)
        return _URC_END_OF_STACK;
    state->frames[state->count++] = CrashFrame{pc, _Unwind_GetCFA(context), beforeInstruction != 0};
    return _URC_NO_REASON;
}

} // namespace

size_t CaptureStack(CrashFrame* frames, size_t capacity, uintptr_t startPc)
{
    WalkState state{frames, capacity, 0};
    _Unwind_Backtrace(RecordFrame, &state);
    if (startPc == 0)
        return state.count;
    for (size_t i = 0; i < state.count; ++i) {
        if (frames[i].pc != startPc || !frames[i].pcIsExact)
            continue;
        // With the match at index 3 of 10 frames, frames 3 to 9 move to 0 to 6 and 7 is returned.
        // Copying upwards never overwrites a frame still to be moved.
        for (size_t j = i; j < state.count; ++j)
            frames[j - i] = frames[j];
        return state.count - i;
    }
    return 0;
}

void PrepareStackCapture()
{
    CrashFrame frames[4];
    CaptureStack(frames, 4, 0);
}

} // namespace Kesto::Platform
