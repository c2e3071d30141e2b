// Fixtures of the file-system tests: temporary folders and zip archives
// written with libzip's writer, plus a plain byte-loop XOR as the reference
// cipher.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vfstest {

namespace fs = std::filesystem;

// A fresh folder below the system temp folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "talvex-vfs-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!::mkdtemp(buf.data()))
            throw std::runtime_error("mkdtemp failed");
        _path = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

inline void writeFile(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), (std::streamsize)data.size());
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true; // false: stored
    bool directory = false;
};

// A zip archive image made with libzip's writer, in memory.
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!target)
        throw std::runtime_error("zip_source_buffer_create failed");
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error("zip_open_from_source failed");
    zip_source_keep(target);
    for (const ZipEntry& e : entries) {
        zip_int64_t idx;
        if (e.directory) {
            idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* s = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            idx = zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
            if (idx >= 0)
                zip_set_file_compression(za, (zip_uint64_t)idx, e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        if (idx < 0)
            throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(za));
    }
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close failed");
    std::string image;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target, &st) == 0 && st.size > 0 && zip_source_open(target) == 0) {
        image.resize((size_t)st.size);
        zip_int64_t got = zip_source_read(target, image.data(), st.size);
        zip_source_close(target);
        if (got != (zip_int64_t)st.size)
            image.clear();
    }
    zip_source_free(target);
    if (image.empty())
        throw std::runtime_error("zip image could not be read back");
    return image;
}

// Reference cipher: stored byte at p = plain byte XOR key[p mod key length].
inline std::string xorReference(std::string data, const std::string& key, uint64_t offset = 0) {
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(data[i] ^ key[(offset + i) % key.size()]);
    return data;
}

inline uint16_t get16(const std::string& s, size_t at) {
    return (uint16_t)((unsigned char)s[at] | ((unsigned char)s[at + 1] << 8));
}
inline void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = (char)(v & 0xff);
    s[at + 1] = (char)(v >> 8);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = (char)((v >> (8 * i)) & 0xff);
}

// Offset of the central directory record of the entry called name.
inline size_t centralRecordOf(const std::string& zip, const std::string& name) {
    const std::string sig("PK\x01\x02", 4);
    for (size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 4)) {
        uint16_t len = get16(zip, at + 28);
        if (zip.compare(at + 46, len, name) == 0)
            return at;
    }
    throw std::runtime_error("no central record for " + name);
}

inline size_t localRecordOf(const std::string& zip, const std::string& name) {
    size_t central = centralRecordOf(zip, name);
    uint32_t off = 0;
    for (int i = 0; i < 4; ++i)
        off |= (uint32_t)(unsigned char)zip[central + 42 + i] << (8 * i);
    return off;
}

// Sets the "encrypted" flag of an entry in both of its headers.
inline void flagEncrypted(std::string& zip, const std::string& name) {
    size_t c = centralRecordOf(zip, name);
    size_t l = localRecordOf(zip, name);
    put16(zip, c + 8, get16(zip, c + 8) | 1);
    put16(zip, l + 6, get16(zip, l + 6) | 1);
}

// Rewrites the uncompressed size an entry declares in both of its headers.
inline void declareSize(std::string& zip, const std::string& name, uint32_t size) {
    size_t c = centralRecordOf(zip, name);
    size_t l = localRecordOf(zip, name);
    put32(zip, c + 24, size);
    put32(zip, l + 22, size);
}

} // namespace vfstest
