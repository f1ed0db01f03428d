// The cores a process may use on Win32: the processors of its affinity mask.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

unsigned usableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process != 0; process &= process - 1) ++count;
    }
    return count > 0 ? count : 1;
}

}  // namespace platform
