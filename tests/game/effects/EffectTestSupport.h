#pragma once
// Helpers of the effect tests: a recording effect function, a capture of the developer log and
// effect documents built from text.

#include "game/effects/EffectDocument.h"
#include "game/effects/KtCallBackParams.h"
#include "game/effects/KtEffect.h"
#include "game/shell/GameLog.h"

#include <cstdio>
#include <string>
#include <vector>

namespace EffectTest {

// Every call of Record, as "id:kind:t" (t printed with %g), or "effect:NAME" for a call message.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline int Record(const EffectCall& call)
{
    char line[96];
    if (const EffectControlContext* context = call.Control())
        std::snprintf(line, sizeof(line), "%d:%d:%g", context->id, context->kind, double(context->t));
    else
        std::snprintf(line, sizeof(line), "effect:%s", call.Effect()->GetName().c_str());
    Calls().push_back(line);
    return 1;
}

// Returns what was recorded since the last call and starts afresh.
inline std::vector<std::string> Take()
{
    std::vector<std::string> taken;
    taken.swap(Calls());
    return taken;
}

// Points every control of every timer of the effect at Record.
inline void RecordAllControls(KtEffect& effect)
{
    for (int index = 0; index < int(effect.GetTimerCount()); ++index) {
        KtTimer* timer = effect.GetTimer(index);
        if (!timer)
            continue;
        for (TimerControl control : timer->GetControls()) {
            control.function = Record;
            timer->ReplaceControl(control);
        }
    }
}

inline TimerControl Point(int id, float time, bool active = true)
{
    TimerControl control;
    control.kind = kControlPoint | kControlFunctionValid;
    control.id = id;
    control.startTime = time;
    control.function = Record;
    control.active = active;
    return control;
}

inline TimerControl Range(int id, float start, float end, bool active = true)
{
    TimerControl control = Point(id, start, active);
    control.kind = kControlRange | kControlFunctionValid;
    control.endTime = end;
    return control;
}

// Collects the developer-log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { SetLogCapture({}); }
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                ++count;
        return count;
    }

    std::vector<std::string> lines;
};

// Keeps an effect document from text for the test's lifetime.
class EffectDocumentText
{
public:
    explicit EffectDocumentText(const std::string& xml)
    {
        LoadEffectBuffer(xml.data(), xml.size());
        LoadCallbackParamDecls();
    }
    ~EffectDocumentText()
    {
        FreeEffectFile();
        ResetEffectConstants();
    }
};

} // namespace EffectTest
