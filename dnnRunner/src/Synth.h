// The synthesis driver: loading a voice's passes, and running the duration
// pass then the acoustic pass over a list of utterances.
#pragma once

#include <string>

#include "GenerateDnn.h"

class Model;

// Replaces configurations and networks with the voice's two pass
// configurations and their networks.
void LoadConfiguration(vfs::Root& root, const std::string& voiceName, ConfigurationList& configurations,
                       NetworkList& networks);

// Runs pass 0 (duration) and pass 1 (acoustic) `iterations` times; returns
// at once, without a report, when the handler's stop check answers true
// after a pass. One iteration logs the elapsed time on "synth"; more log a
// benchmark report.
void Synth(const Model& model, UtteranceLabels& utterances, const std::string& labelOutputName,
           GeneratorOutputHandler& handler, int iterations, bool dumpFeatures);
