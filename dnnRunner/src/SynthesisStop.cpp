/*
 * Turns the caller's options into a stop check; a callback cleared during synthesis simply answers
 * false.
 */
#include "SynthesisStop.h"

std::function<bool()> MakeStopPredicate(const cDnnRunnerSynthesizeOptions* options) {
  if (!options || !options->isStopRequested) return [] { return false; };
  return [options] { return options->isStopRequested ? options->isStopRequested(options->userData) : false; };
}
