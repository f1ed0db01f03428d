// The cores a process may use on Linux: its affinity mask, which taskset sets.
#include <sched.h>

#include "platform/platform.h"

namespace platform {

unsigned usableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    const int count = CPU_COUNT(&cores);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace platform
