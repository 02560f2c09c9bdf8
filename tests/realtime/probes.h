#pragma once

#include <atomic>

// Counters of what a thread does while it is being watched: heap allocations, lock acquisitions and system calls.
// Only the thread that called `watch` is counted, and only between `begin` and `end`.
namespace probes
{
struct counts
{
    long allocations = 0;
    long locks = 0;
    long syscalls = 0;
};

// Installs the system-call trap on the calling thread: from then on its every system call is counted (while
// measuring) and still carried out.
bool watch();

void begin();
counts end();
} // namespace probes
