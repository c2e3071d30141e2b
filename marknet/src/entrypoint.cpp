// The five exports of libmarknet, its process-wide state and initialisation.
// No C++ exception leaves an export: a failure is a false result or a null
// string with the error code set, and a line on standard error.
#include "cMarknet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "Dictionaries.h"
#include "NativeDiacritizer.h"
#include "Pipeline.h"
#include "ResourceFileRef.h"
#include "talvex_vfs_loader.h"

namespace mkn {
namespace {

const char* const kModelPath = "marknet_resources/dictabert-char-menaked/model_f16.pt";
const char* const kTokenizerPath = "marknet_resources/dictabert-char-menaked/tokenizer.json";

// A word dictionary that cannot be read only draws a warning from loadDictionaries, and its result
// is left unread here, so the model is loaded either way.
bool initializeFromRoot(const std::shared_ptr<vfs::Root>& root) {
    loadDictionaries(root);
    ResourceFileRef model(root, kModelPath);
    ResourceFileRef tokenizer(root, kTokenizerPath);
    std::cerr << "Loading native diacritizer..." << std::endl;
    if (!loadDiacritizer(model, tokenizer)) {
        std::cerr << "Error: Failed to initialize native diacritizer\n";
        return false;
    }
    return true;
}

// Runs inside the catch handlers of the exports; fprintf throws nothing, so no new exception can
// start there.
void logFailure(const char* call, const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", call, what);
}

}  // namespace
}  // namespace mkn

extern "C" bool cMarknet_InitializeFromFile(const char* path) {
    try {
        // A std::string must not be built from a null pointer, so null becomes an exception that
        // the handler below turns into a false result.
        if (!path) throw std::invalid_argument("null resources path");
        mkn::initializeFromRoot(talvex_vfs_loader::vfsLoadTalvexResources(std::string(path)));
        return true;
    } catch (const std::exception& e) {
        mkn::logFailure("cMarknet_InitializeFromFile", e.what());
    } catch (...) {
        mkn::logFailure("cMarknet_InitializeFromFile", "unknown error");
    }
    return false;
}

extern "C" bool cMarknet_InitializeFromMemory(const void* zipImage, int size) {
    try {
        if (!zipImage && size != 0) throw std::invalid_argument("null zip image");
        // Checked before the cast to uint32_t, where -1 would become 4294967295. A null image with
        // size 0 passes both checks and goes on to vfsOpenMemory.
        if (size < 0) throw std::invalid_argument("negative zip image size");
        mkn::initializeFromRoot(talvex_vfs_loader::vfsOpenMemory(zipImage, static_cast<uint32_t>(size)));
        return true;
    } catch (const std::exception& e) {
        mkn::logFailure("cMarknet_InitializeFromMemory", e.what());
    } catch (...) {
        mkn::logFailure("cMarknet_InitializeFromMemory", "unknown error");
    }
    return false;
}

extern "C" char* cMarknet_PhoneticizeUTF8(const char* text, int* err) {
    // err may be null. It is cleared first and set to 1 once a handler has run, so a null result
    // comes with 1 when err is given.
    if (err) *err = 0;
    try {
        if (!text) throw std::invalid_argument("null text");
        const std::string ipa =
            marknet::phoneticizeHebrew(text, mkn::acronymDict, mkn::overrideDict, mkn::englishIpaDict);
        // strdup allocates with malloc, so the caller owns the result and hands it back through
        // cMarknet_Free.
        char* out = strdup(ipa.c_str());
        if (!out) throw std::bad_alloc();
        return out;
    } catch (const std::exception& e) {
        mkn::logFailure("cMarknet_PhoneticizeUTF8", e.what());
    } catch (...) {
        mkn::logFailure("cMarknet_PhoneticizeUTF8", "unknown error");
    }
    if (err) *err = 1;
    return nullptr;
}

extern "C" void cMarknet_Free(void* p) { std::free(p); }

// Replaces only the diacritizer. The dictionaries and dictionariesLoaded keep their state, so a
// later initialisation in the same process does not read the word lists again.
extern "C" void cMarknet_Finalize(void) {
    try {
        mkn::diacritizer = mkn::NativeDiacritizer();
    } catch (const std::exception& e) {
        mkn::logFailure("cMarknet_Finalize", e.what());
    } catch (...) {
        mkn::logFailure("cMarknet_Finalize", "unknown error");
    }
}
