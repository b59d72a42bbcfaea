#include "engine/diag/NamedTimerLog.h"

namespace Kesto {

// Profiling is never switched on: nothing is recorded.

void NamedTimerLog::Begin(const char* /*name*/)
{}

void NamedTimerLog::End(const char* /*name*/)
{}

bool NamedTimerLog::IsEnabled()
{
    return false;
}

} // namespace Kesto
