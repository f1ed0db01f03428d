// Seeded random sequences of start, stop, step, drops and speed changes on the real
// window: every sequence must end in a state the window shows, and nothing may hang.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "interpreter/run_control.h"
#include "interpreter/narration.h"
#include "shell/layout.h"
#include "shell/resource_ids.h"
#include "gui_support.h"
#include "tests/core/support/run_control_peer.h"

namespace {

using gui::pumpUntil;

// A short run, a run that halts at once, and one that never halts.
const char* const MACHINES[] = {"q0,1,R,q0//q0,1,1", "q0,1,1,q1//q0,1", "q0,1,1,q0//q0,1"};
const int SPEEDS[] = {IDM_SPEED_ULTRAHIGH, IDM_SPEED_HIGH, IDM_SPEED_NORMAL, IDM_SPEED_LOW};

// One window and the files of the machines for all the sequences.
class RandomCommands : public gui::WindowTest {
protected:
    void SetUp() override {
        gui::WindowTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            paths[i] = gui::fixture(("random_" + std::to_string(i)).c_str(), MACHINES[i]);
        }
    }

    void drop(const std::string& path) const {
        SendMessageA(theWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(gui::makeDrop({path})), 0);
    }

    void command(int id) const { SendMessageA(theWindow(), WM_COMMAND, id, 0); }

    bool threadAlive() const { return Peer::interpreterThreadAlive(run()); }

    std::string paths[3];
};

}  // namespace

TEST_F(RandomCommands, EverySequenceEndsInAShownState) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        drop(paths[random() % 3]);
        int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            switch (random() % 6) {
                case 0: command(ID_BUTTON_START); break;
                case 1: command(ID_BUTTON_STOP); break;
                case 2: command(ID_BUTTON_STEP); break;
                case 3: drop(paths[random() % 3]); break;
                default: command(SPEEDS[random() % 4]); break;
            }
            int pause = static_cast<int>(random() % 30);
            pumpUntil([] { return false; }, pause);
        }

        // A stop leaves a live thread paused, and the window must come to show it.
        command(ID_BUTTON_STOP);
        if (threadAlive()) {
            ASSERT_TRUE(pumpUntil([this] { return buttonsAre(true, false, true) || !threadAlive(); }))
                << "a live thread that never shows the pause";
        }
        // With no thread left the buttons follow the run mode its texts handed over last:
        // a run that halted shows the halt with every button disabled (a stop after it
        // starts nothing); one that never ran since the load shows the load's pause.
        if (!threadAlive()) {
            InvalidateRect(theWindow(), nullptr, FALSE);
            if (run().run().ended()) {
                ASSERT_TRUE(pumpUntil([this] {
                    return statusShows(layout::STATUS_PART_NARRATION, gui::HALT) &&
                           buttonsAre(false, false, false);
                }));
            } else {
                ASSERT_EQ(run().run().displays(), 0u) << "a thread ended before the halt";
                ASSERT_TRUE(pumpUntil([this] { return buttonsAre(true, false, true); }));
            }
        }

        // A load ends whatever ran and shows the new text, ready to start.
        drop(paths[seed % 3]);
        ASSERT_FALSE(threadAlive());
        ASSERT_EQ(Peer::threadState(run()), THREAD_NONE);
        ASSERT_TRUE(pumpUntil([this] {
            return statusShows(layout::STATUS_PART_NARRATION, gui::TAPE_LOADED) &&
                   buttonsAre(true, false, true);
        }));
    }
}
