#pragma once

// The play trace: one line per game event ("<subject> <event>"), for the headless play harness
// and its golden files. Nothing is recorded unless a sink is set; emitters ask PlayTraceOn()
// before they build their text, so the trace costs one load per event in the shipped game.
// The sink may be called from the level-loading thread; calls are serialised.

#include <functional>
#include <string_view>

using PlayTraceSink = std::function<void(std::string_view subject, std::string_view event)>;

// Sets the sink (an empty function removes it); returns the previous one.
PlayTraceSink SetPlayTraceSink(PlayTraceSink sink);

// True while a sink is set.
bool PlayTraceOn();

// Hands one event to the sink, if any.
void PlayTrace(std::string_view subject, std::string_view event);
