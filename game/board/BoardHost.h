#pragma once

// What the board asks of the application that runs it: the load screen over a level load, and
// whether a question or notice box is waiting for its answer. The defaults show nothing and
// report no box, so a board without an application keeps running.

class BoardHost
{
public:
    virtual ~BoardHost() = default;

    // A level load starts (the load screen with this picture covers it) and ends.
    virtual void ShowLoadScreen(int picture, int level) {}
    virtual void HideLoadScreen() {}
    // A question or notice box waits for its answer: the level stands still meanwhile.
    virtual bool IsBoxRunning() const { return false; }
};
