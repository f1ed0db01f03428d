// What the Win32 seam adds for the window shell: the count of repaint requests, so a
// paint can tell whether a request came in while it was painting.
#pragma once

#include <cstdint>

namespace platform {

// The number of requestRepaint calls so far, from any thread.
uint32_t repaintRequestCount();

}  // namespace platform
