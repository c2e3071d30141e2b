// Build-time tool: writes the synthetic voice <name> as a zip archive of its
// twenty model files (stored at the top level).
//   hmmvox_voicegen <name> <output.zip>
#include <zip.h>

#include <cstdio>
#include <map>
#include <string>

#include "SyntheticVoice.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hmmvox_voicegen <voice name> <output.zip>\n");
    return 2;
  }
  try {
    const std::map<std::string, std::string> files = hmmvox::voicegen::syntheticVoiceFiles(argv[1]);
    // Runs only once the voice has been built, so an unknown name leaves an existing output file
    // alone. The result is ignored because the file need not exist.
    std::remove(argv[2]);
    int error = 0;
    zip_t* archive = zip_open(argv[2], ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
      std::fprintf(stderr, "hmmvox_voicegen: cannot create %s (%d)\n", argv[2], error);
      return 1;
    }
    for (const auto& [name, content] : files) {
      // The last argument 0 leaves ownership of the bytes here. libzip reads them in zip_close, so
      // the map must outlive that call.
      zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
      if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free.
        if (source) zip_source_free(source);
        std::fprintf(stderr, "hmmvox_voicegen: cannot add %s: %s\n", name.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return 1;
      }
    }
    // The archive is written here, and a failed close leaves the handle open, so it has to be
    // discarded.
    if (zip_close(archive) != 0) {
      std::fprintf(stderr, "hmmvox_voicegen: cannot write %s: %s\n", argv[2], zip_strerror(archive));
      zip_discard(archive);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hmmvox_voicegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
