/*
 * Answers the elevation query with one system call that has no failure case.
 */
#include "plugins/elvo_windows/process_elevation.h"

#include <unistd.h>

namespace kaliro {

bool processIsElevated()
{
    return geteuid() == 0;
}

}  // namespace kaliro
