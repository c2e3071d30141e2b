// The stop check a synthesis call installs in its GeneratorOutputHandler.
#pragma once

#include <functional>

#include "cDnnRunner.h"

// A predicate that asks the options' stop callback with the options' user
// data, reading both from the caller's record at every call (the record must
// outlive the synthesis); without a record or callback it always answers false.
std::function<bool()> MakeStopPredicate(const cDnnRunnerSynthesizeOptions* options);
