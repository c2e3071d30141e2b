// How many OpenMP threads one synthesis uses, chosen afresh for every call
// from how busy the machine is right now.
//
// The numeric stages run many short parallel regions. A thread of such a
// region that the scheduler takes off its core stalls every other thread at
// the region's barrier, where they wait spinning: on a machine whose cores
// are all busy, a full-width team turns into mostly wasted time. A call
// therefore uses at most as many threads as there are idle processors (at
// least one), whatever the caller's OpenMP environment says about waiting.
#pragma once

namespace Dnn {

// Threads for a call: the processors not taken by other runnable tasks
// (runnable counts the calling thread too), between 1 and maximum. A
// runnable count below 1 (unknown) leaves maximum.
int ChooseThreadCount(int maximum, int processors, int runnable);

// Tasks runnable on the machine at this instant (the kernel's count, which
// includes the caller); -1 when it cannot be read.
int RunnableTasksNow();

}  // namespace Dnn
