#pragma once

// Something a widget runs when the mouse comes over it or leaves it.

class KtTask
{
public:
    virtual ~KtTask() = default;
    virtual void Run() = 0;
};
