// dnn-make-fixture: writes a synthetic DNN voice (see DnnVoiceFixture.h) as a
// folder <out>/<name>/, a zip <out>/<name>.zip and a ".dat" <out>/<name>.dat.
//
//   dnn-make-fixture --out DIR [--name NAME] [--vocoder PARAVOC|LPCVOX]
//                    [--rate HZ] [--width 1|2] [--lang CODE] [--frames N]
//                    [--full-size]
// --full-size gives the acoustic network six hidden layers of 1024 and the
// PARAVOC defaults (FFT length 4096, post-filter order 2047).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "DnnVoiceFixture.h"

int main(int argc, char** argv) {
  dnnfixture::VoiceSpec spec;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "dnn-make-fixture: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--out") out = value();
    else if (arg == "--name") spec.voiceName = value();
    else if (arg == "--vocoder") spec.vocoder = value();
    else if (arg == "--rate") spec.sampleRate = std::atoi(value().c_str());
    else if (arg == "--width") spec.symbolWidth = std::atoi(value().c_str());
    else if (arg == "--lang") spec.lang = value();
    else if (arg == "--frames") spec.defaultPhoneFrames = std::atoi(value().c_str());
    else if (arg == "--full-size") {
      spec.acousticHidden = {1024, 1024, 1024, 1024, 1024, 1024};
      spec.frameLength = 4096;
      spec.minimumPhaseOrder = 2047;
    } else {
      std::fprintf(stderr, "usage: dnn-make-fixture --out DIR [--name NAME] [--vocoder PARAVOC|LPCVOX] [--rate HZ]\n"
                           "       [--width 1|2] [--lang CODE] [--frames N] [--full-size]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "dnn-make-fixture: --out is required\n");
    return 2;
  }
  try {
    const dnnfixture::Files files = dnnfixture::MakeVoice(spec);
    const std::filesystem::path base(out);
    dnnfixture::WriteFolder(base / spec.voiceName, files);
    dnnfixture::WriteFile(base / (spec.voiceName + ".zip"), dnnfixture::ZipImage(files));
    dnnfixture::WriteFile(base / (spec.voiceName + ".dat"), dnnfixture::DatImage(files));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dnn-make-fixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
