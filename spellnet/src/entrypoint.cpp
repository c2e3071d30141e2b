// The five exports of libspellnet and the model's loading.
#include "cSpellnet.h"

#include <caffe2/serialize/read_adapter_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "Pipeline.h"
#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

namespace spellnet {
namespace {

// The loaded model; null while nothing is loaded. Callers serialise every call.
std::unique_ptr<SpellnetModel> g_model;

const char* const kModelPath = "spellnet_resources/model.pt";
const char* const kInputVocabPath = "spellnet_resources/input_vocab.txt";
const char* const kOutputVocabPath = "spellnet_resources/ipa_vocab.txt";

// One file of the resource archive while the library initialises; its
// stream is over a table, held to the table limit before it is read.
struct ResourceFileRef {
    std::shared_ptr<vfs::Root> root;
    std::string path;
    std::unique_ptr<std::istream> stream;

    std::istream* openStream()
    {
        vfs::File* file = root->GetFile(path.c_str());
        if (!file)
            return nullptr;
        talvex_vfs_loader::vfsCheckEntrySize(file, talvex_vfs_loader::EntryKind::Table);
        stream = std::make_unique<talvex_vfs_loader::VFSFileIStream>(file);
        return stream.get();
    }
};

}  // namespace

// Reads the module file for the TorchScript loader; the file stays the archive's.
class VFSReadAdapterInterface : public caffe2::serialize::ReadAdapterInterface {
public:
    explicit VFSReadAdapterInterface(vfs::File* file) : file_(file) {}
    size_t size() const override
    {
        const int64_t bytes = file_->size();
        return bytes < 0 ? 0 : static_cast<size_t>(bytes);
    }
    size_t read(uint64_t pos, void* buf, size_t n, const char* = "") const override
    {
        file_->seek(static_cast<int64_t>(pos), SEEK_SET);
        return static_cast<size_t>(file_->read(buf, n));
    }

private:
    vfs::File* file_;
};

namespace {

Vocabulary readVocabulary(ResourceFileRef& ref)
{
    std::istream* in = ref.openStream();
    if (!in)
        throw std::runtime_error("can't open file: " + ref.path);
    if (in->fail() || in->bad())
        throw std::runtime_error("cannot open vocab: " + ref.path);
    return vocabularyFromLines(*in);
}

void loadModelFromRoot(const std::shared_ptr<vfs::Root>& root)
{
    ResourceFileRef model{root, kModelPath, nullptr};
    ResourceFileRef inputVocab{root, kInputVocabPath, nullptr};
    ResourceFileRef outputVocab{root, kOutputVocabPath, nullptr};
    auto loaded = std::make_unique<SpellnetModel>();
    loaded->inputVocab = readVocabulary(inputVocab);
    loaded->outputVocab = readVocabulary(outputVocab);
    vfs::File* file = root->GetFile(model.path.c_str());
    if (!file)
        throw std::runtime_error("can't open file: " + model.path);
    // A file of a folder mount reads nothing until it is opened.
    if (!file->open("rb"))
        throw std::runtime_error("can't open file: " + model.path);
    try {
        // The module loader reads what the entry declares, which a small zip
        // may put at gigabytes; and the module is a zip whose own entries
        // libtorch inflates.
        talvex_vfs_loader::vfsCheckEntrySize(file, talvex_vfs_loader::EntryKind::Model);
        talvex_vfs_loader::vfsCheckNestedZip(file);
    } catch (...) {
        file->close();
        throw;
    }
    try {
        loaded->module = torch::jit::load(std::make_shared<VFSReadAdapterInterface>(file), c10::nullopt);
    } catch (const c10::Error& e) {
        file->close();
        throw std::runtime_error("cannot load model: " + model.path + "  \xE2\x80\x94 " + e.what());
    }
    file->close();
    loaded->module.train(false);
    g_model = std::move(loaded);  // the previous model goes only now
}

void logFailure(const char* call, const char* what)
{
    std::fprintf(stderr, "%s failed: %s\n", call, what);
}

}  // namespace
}  // namespace spellnet

using namespace spellnet;

extern "C" bool cSpellnet_InitializeFromFile(const char* path)
{
    try {
        if (!path)
            throw std::invalid_argument("null resources path");
        loadModelFromRoot(talvex_vfs_loader::vfsLoadTalvexResources(path));
        return true;
    } catch (const std::exception& e) {
        logFailure("cSpellnet_InitializeFromFile", e.what());
    } catch (...) {
        logFailure("cSpellnet_InitializeFromFile", "unknown error");
    }
    return false;
}

extern "C" bool cSpellnet_InitializeFromMemory(const void* zipImage, int size)
{
    try {
        if (!zipImage || size < 0)
            throw std::invalid_argument("no zip image");
        loadModelFromRoot(talvex_vfs_loader::vfsOpenMemory(zipImage, static_cast<size_t>(size)));
        return true;
    } catch (const std::exception& e) {
        logFailure("cSpellnet_InitializeFromMemory", e.what());
    } catch (...) {
        logFailure("cSpellnet_InitializeFromMemory", "unknown error");
    }
    return false;
}

extern "C" char* cSpellnet_PhoneticizeUTF8(const char* text, bool quebec, int* err)
{
    if (err)
        *err = 0;
    try {
        if (!text)
            throw std::invalid_argument("null text");
        const std::string input = text;
        std::string ipa;
        if (!input.empty()) {
            if (!g_model)
                throw std::runtime_error("no model loaded");
            ipa = phoneticize(*g_model, input, quebec).ipa;
        }
        char* out = strdup(ipa.c_str());
        if (!out)
            throw std::bad_alloc();
        return out;
    } catch (const std::exception& e) {
        logFailure("cSpellnet_PhoneticizeUTF8", e.what());
    } catch (...) {
        logFailure("cSpellnet_PhoneticizeUTF8", "unknown error");
    }
    if (err)
        *err = 1;
    return nullptr;
}

extern "C" void cSpellnet_Free(void* p)
{
    std::free(p);
}

extern "C" void cSpellnet_Finalize(void)
{
    std::unique_ptr<SpellnetModel> model = std::move(g_model);
    g_model.reset();
}
