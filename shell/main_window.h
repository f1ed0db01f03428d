// The main window: one object per window, reached from its handle, that owns the
// window's controls, its run, the path last chosen and what it presented last.
//
// A display reaches the screen in two steps. It is presented on the window thread,
// when the interpreter thread says its texts are ready (at most once a frame while
// displays keep coming, at once for a change of run mode), by the frame timer, or by a
// load: its texts are taken from the run, the buttons follow its run mode and the
// status bar its texts, and the window is invalidated. The paint that follows draws the
// two lines of the display presented last, and nothing else.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "interpreter/display.h"
#include "interpreter/run_control.h"
#include "interpreter/shown_texts.h"
#include "shell/file_dialog.h"
#include "shell/window_controls.h"

class MainWindowTestPeer;

class MainWindow final : private Display {
public:
    // Registers the class "tapewright"; false when that fails.
    static bool registerClass(HINSTANCE instance);

    // Creates the visible main window, with a run of its own; null on failure. The
    // window owns the object, which is deleted with it.
    static MainWindow* create(HINSTANCE instance);

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return window_; }

private:
    friend class MainWindowTestPeer;

    // One row of the command table: a menu or button id and the member that runs it.
    struct Command {
        int id;
        void (MainWindow::*run)(int id);
    };
    static const Command COMMANDS[];

    // The interpreter thread's word that a display's texts are ready.
    static constexpr UINT WM_DISPLAY_READY = WM_APP;
    static constexpr UINT_PTR FRAME_TIMER = 1;
    static constexpr uint64_t FRAME_MS = 15;

    MainWindow() = default;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void attach(HWND window, const CREATESTRUCTW& creation);
    static MainWindow* fromHandle(HWND window);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT onCreate(WPARAM wParam, LPARAM lParam);
    LRESULT onDestroy();
    LRESULT onPaint();
    LRESULT onTimer(WPARAM wParam, LPARAM lParam);
    LRESULT onCommand(WPARAM wParam);
    LRESULT onDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT onDisplayReady();

    // The commands of the table.
    void openCommand(int id);
    void exitCommand(int id);
    void versionCommand(int id);
    void speedCommand(int id);
    void startCommand(int id);
    void stopCommand(int id);
    void stepCommand(int id);
    void applySpeed(Speed speed);

    // Reads the file at path and loads it; when it cannot be read, says so in a box and
    // keeps the machine loaded before. drop, when given, is released once the file has
    // been read.
    void loadFile(const wchar_t* path, HDROP drop = nullptr);

    // Presenting: the run's latest texts become the window's, with the buttons of their
    // run mode and the status texts; the lines follow at the paint.
    bool displayWaiting() const;
    void present();
    void presentAtNextFrame(uint64_t waitMs);
    void followRunMode();
    void showStatusTexts() const;

    // Painting the presented display's two lines.
    void drawNarrowLine(HDC dc) const;
    void drawWideLine(HDC dc, HGDIOBJ contextFont) const;

    // The run's display: "texts ready" from the interpreter thread, and a load's
    // synchronous repaint.
    void repaintSoon() override;
    void repaintNow() override;

    HWND window_ = nullptr;
    WindowControls controls_;
    RunControl control_{*this};
    ShownTexts presented_ = startupTexts();
    int32_t buttonsMode_ = -1;  // the run mode the buttons show; none before the first present
    uint64_t lastPresentMs_ = 0;
    bool frameTimerSet_ = false;
    bool dialogUp_ = false;  // the open dialog is up
    bool loading_ = false;   // a load runs (it may show a box)
    PathBuffer path_ = {};
};

// Dispatches messages until the quit message (its code is returned) or an error (0).
int runMessageLoop();
