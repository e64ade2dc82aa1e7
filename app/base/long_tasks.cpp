/*
 * Provides the one LongTasks object that announcers and observers share, built on first use.
 */
#include "app/base/long_tasks.h"

namespace kaliro {

LongTasks& longTasks()
{
    static LongTasks tasks;
    return tasks;
}

}  // namespace kaliro
