/*
 * Passes game events to one process-wide sink: an atomic flag lets emitters skip quickly, and a
 * mutex guards the sink's replacement and its calls.
 */
#include "game/shell/PlayTrace.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

struct TraceState
{
    std::mutex mutex;
    PlayTraceSink sink;
    std::atomic<bool> on{false};
};

TraceState& State()
{
    static TraceState state;
    return state;
}

} // namespace

PlayTraceSink SetPlayTraceSink(PlayTraceSink sink)
{
    TraceState& state = State();
    std::lock_guard lock(state.mutex);
    state.on.store(static_cast<bool>(sink), std::memory_order_release);
    return std::exchange(state.sink, std::move(sink));
}

bool PlayTraceOn()
{
    return State().on.load(std::memory_order_acquire);
}

void PlayTrace(std::string_view subject, std::string_view event)
{
    if (!PlayTraceOn()) {
        return;
    }
    TraceState& state = State();
    std::lock_guard lock(state.mutex);
    // The sink may have been removed since the flag was read. It runs under the lock, so it must
    // not call PlayTrace itself.
    if (state.sink) {
        state.sink(subject, event);
    }
}
