// The core's one way to the screen: the window (or a headless stand-in) that shows the
// displays of a run control. The Win32 shell implements it with its main window; the
// headless front ends with a recorder.
#pragma once

struct Display {
    // A display's texts are ready to be taken (RunControl::takeShownTexts). Called on the
    // interpreter thread, at most once per request: a display that already has one
    // pending is not asked again until its paint has taken the texts, unless the run
    // mode changed (a pause, the end of a run). Must not wait for the window thread.
    virtual void repaintSoon() = 0;
    // Repaints before returning; called on the window thread itself, by a load.
    virtual void repaintNow() = 0;

protected:
    ~Display() = default;
};
