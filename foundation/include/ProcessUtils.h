#pragma once
#include <cstdint>

namespace ProcessUtils {

// The current process id.
uint32_t getProcessId();

// A program's OpenMP threads wait by sleeping, whatever the caller's
// environment says.
//
// The DNN voices run many short parallel regions. Threads that wait for the
// rest of their team by spinning burn the cores a descheduled team member
// needs, so on a machine whose cores are busy with other work an utterance
// takes many times longer than on a quiet one. Sleeping waiters cost one
// wake-up per region and nothing else.
//
// The OpenMP runtime reads its settings once, in its library constructor,
// before main: the only way to choose them from inside the program is to
// start it again with them in its environment. The bridge starts the worker
// with them already set, so there the restart happens only when the worker
// is started some other way.
//
// True when the values (null: unset) already give sleeping waiters.
bool openMpWaitPolicyIsSleeping(const char* waitPolicy, const char* spinCount);

// When this process's environment does not give sleeping waiters: sets it
// and executes the program again with the same arguments (no return on
// success). Call it first thing in main. Returns when nothing needed
// changing or the restart failed (then with a log line under `logTag`: the
// program still works, only slower on a busy machine).
void restartWithSleepingOpenMpWaiters(char** argv, const char* logTag);

}  // namespace ProcessUtils
