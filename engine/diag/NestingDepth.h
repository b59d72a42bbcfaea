#pragma once

namespace Kesto {

// A process-wide nesting counter around the application's dirty-widget drawing and deferred
// widget deletion. Direction 0 raises it by 1; 1 lowers it by 1, never below 0. Main thread only.
void AdjustNestingDepth(int direction);
int GetNestingDepth();

// Raises the nesting counter for its lifetime and lowers it again on every way out.
class NestingDepthScope
{
public:
    NestingDepthScope() { AdjustNestingDepth(0); }
    ~NestingDepthScope() { AdjustNestingDepth(1); }

    NestingDepthScope(const NestingDepthScope&) = delete;
    NestingDepthScope& operator=(const NestingDepthScope&) = delete;
};

} // namespace Kesto
