#pragma once

#include <cstddef>
#include <deque>

// A developer value graph: the newest samples, oldest first, at most kMaxSamples of them.
class DebugGraph
{
public:
    static constexpr size_t kMaxSamples = 800;

    void Push(float value)
    {
        mSamples.push_back(value);
        if (mSamples.size() > kMaxSamples)
            mSamples.pop_front();
    }
    const std::deque<float>& Samples() const { return mSamples; }

private:
    std::deque<float> mSamples;
};
