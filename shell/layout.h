// Where the main window and its parts stand, in pixels, and the sizes it is built with;
// the window tests check the window against the same numbers.
#pragma once

namespace layout {

constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 100;
constexpr int WINDOW_WIDTH = 700;
constexpr int WINDOW_HEIGHT = 180;

// The three buttons, in the order start, stop, step.
constexpr int START_BUTTON_X = 240;
constexpr int STOP_BUTTON_X = 300;
constexpr int STEP_BUTTON_X = 360;
constexpr int BUTTON_Y = 80;
constexpr int BUTTON_WIDTH = 50;
constexpr int BUTTON_HEIGHT = 25;

// The status bar's three parts: the narration, the machine status and the speed, and
// their right edges; the last reaches the window's edge.
constexpr int STATUS_PART_NARRATION = 0;
constexpr int STATUS_PART_MACHINE = 1;
constexpr int STATUS_PART_SPEED = 2;
constexpr int STATUS_PART_COUNT = 3;
constexpr int STATUS_PART_EDGES[STATUS_PART_COUNT] = {300, 550, -1};

// Line 1 (the narrow page, in the big font) and line 2 (the wide page).
constexpr int LINE_X = 10;
constexpr int NARROW_LINE_Y = 10;
constexpr int WIDE_LINE_Y = 50;
constexpr int BIG_FONT_HEIGHT = 30;

}  // namespace layout
