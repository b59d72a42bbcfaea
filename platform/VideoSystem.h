#pragma once
// Starting the video system the window and display stand on. Without it the program cannot
// run; the application base checks it first and ends with an error box.
namespace Kesto::Platform {

class VideoSystem
{
public:
    virtual ~VideoSystem() = default;
    // True when video works (also when it was started before); Stop undoes one Start.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // The desktop's size in pixels (the dummy driver reports 1024 x 768); false when unknown.
    virtual bool GetDesktopSize(int* width, int* height) = 0;
    // Whether the desktop's screen saver may start while the program runs (video keeps it off
    // until told otherwise).
    virtual void AllowScreenSaver(bool allowed) {}
    // The screen saver's timeout in seconds and whether it is switched on; false when the
    // system does not tell.
    virtual bool GetScreenSaverSettings(int* timeoutSeconds, bool* active) { return false; }
};

// For tests: video that works or not, as told.
class FakeVideoSystem final : public VideoSystem
{
public:
    explicit FakeVideoSystem(bool works = true) : works(works) {}
    bool Start() override
    {
        started += works ? 1 : 0;
        return works;
    }
    void Stop() override { --started; }
    bool GetDesktopSize(int* width, int* height) override
    {
        *width = desktopWidth;
        *height = desktopHeight;
        return works;
    }

    void AllowScreenSaver(bool allowed) override { screenSaverAllowed = allowed; }
    bool GetScreenSaverSettings(int* timeoutSeconds, bool* active) override
    {
        *timeoutSeconds = screenSaverTimeout;
        *active = screenSaverActive;
        return screenSaverReadable;
    }

    bool works;
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    int started = 0;
    bool screenSaverAllowed = false;
    bool screenSaverReadable = false;
    bool screenSaverActive = true;
    int screenSaverTimeout = 600;
};

} // namespace Kesto::Platform
