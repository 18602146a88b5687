#include "host/priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void raise_priority()
{
    // The lowest real-time priority is enough to be woken ahead of ordinary work; the thread
    // sleeps between its frames, so it takes little from anything else.
    sched_param p{};
    p.sched_priority = sched_get_priority_min(SCHED_RR);
    if (p.sched_priority >= 0 && sched_setscheduler(0, SCHED_RR, &p) == 0)
        return;
    // Otherwise as far up the nice scale as the limit allows (RLIMIT_NICE: 20 - the limit).
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    for (int nice_value = -10; nice_value < now; nice_value++)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice_value) == 0)
            return;
}
