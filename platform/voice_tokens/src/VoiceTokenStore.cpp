// Voice-token store: a small ini file of our own (see the header for the format).
#include "VoiceTokenStore.h"

#include "known_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace voicetokens {
namespace {

// The store is tiny; a larger file is not ours.
constexpr size_t kMaxStoreBytes = 4 * 1024 * 1024;

// The ini reader and the checks in add() both rely on this trim. Dropping '\r' lets files with
// CRLF line ends parse like LF ones. For "\tab \r" (5 characters) b stops at 1 and e at 3, giving
// "ab"; an all-blank string ends with b == e and gives "".
std::string trimSpaces(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// A line break inside a name, key or value would split it over two lines of the file, and the
// reader works line by line.
bool fitsFormat(const std::string& s)
{
    return s.find_first_of("\r\n") == std::string::npos;
}

// Creates each missing level from the top down: "/var/lib" tries "/var/" and then "/var/lib/".
// EEXIST counts as success, so existing levels, or one that another process makes at the same
// moment, do no harm.
void makeDirectories(const std::string& dir)
{
    std::string partial;
    std::stringstream parts(dir);
    std::string piece;
    if (!dir.empty() && dir[0] == '/')
        partial = "/";
    while (std::getline(parts, piece, '/')) {
        // A leading or doubled slash yields an empty piece, which names no folder.
        if (piece.empty())
            continue;
        partial += piece + "/";
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create folder " + partial + ": " + std::strerror(errno));
    }
}

}  // namespace

// Orders strings by their lower-cased bytes, so "Name" and "NAME" are equivalent: neither is less
// than the other. The cast to unsigned char is needed because tolower() is undefined for negative
// char values.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// A missing attribute and one stored with an empty value both come back as "", so callers can't
// tell them apart here.
std::string VoiceToken::attribute(const std::string& key) const
{
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

std::string VoiceToken::id() const
{
    return kVoiceTokenPrefix + name;
}

VoiceTokenStore::VoiceTokenStore() : path_(defaultPath()) {}

VoiceTokenStore::VoiceTokenStore(std::string filePath) : path_(std::move(filePath)) {}

std::string VoiceTokenStore::defaultPath()
{
    std::string root = talvex::known_folders::commonAppDataDir();
    // The empty() test must come first, since back() on an empty string is undefined.
    if (root.empty() || root.back() != '/')
        root += '/';
    return root + "Talvex/voice-tokens.ini";
}

// Parses the whole file on each call and keeps nothing between calls. One malformed line makes the
// whole read throw, rather than being skipped, so a later rewrite can't silently drop it.
std::vector<VoiceToken> VoiceTokenStore::enumerate() const
{
    std::vector<VoiceToken> tokens;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return tokens;  // no store yet: no voices installed
        throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
    }
    // Checked before opening, because opening something like a FIFO for reading could block.
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxStoreBytes)
        throw std::runtime_error(path_ + " is not a voice-token store");
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path_);

    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = trimSpaces(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // Text after the first ']' is ignored. For "[ Anna ]" close is 7, so substr(1, 6) is "
            // Anna " and the name becomes "Anna".
            const std::string name = close == std::string::npos ? "" : trimSpaces(t.substr(1, close - 1));
            if (name.empty())
                throw std::runtime_error(path_ + ":" + std::to_string(lineNo) + ": bad token name");
            tokens.push_back(VoiceToken{name, {}});
            continue;
        }
        const size_t eq = t.find('=');
        // An attribute belongs to the latest section, so one before any section is an error;
        // tokens.back() needs at least one entry.
        if (eq == std::string::npos || tokens.empty())
            throw std::runtime_error(path_ + ":" + std::to_string(lineNo) + ": expected [token] or key=value");
        const std::string key = trimSpaces(t.substr(0, eq));
        if (key.empty())
            throw std::runtime_error(path_ + ":" + std::to_string(lineNo) + ": empty attribute name");
        // Only the first '=' splits the line, so "k=a=b" stores "a=b" under "k". A repeated key
        // keeps its last value.
        tokens.back().attributes[key] = trimSpaces(t.substr(eq + 1));
    }
    // The loop ends on end of file and on a read error alike; without this test a cut-off list
    // would pass as complete, and add() or remove() would write it back.
    if (in.bad())
        throw std::runtime_error("cannot read " + path_);
    return tokens;
}

std::optional<VoiceToken> VoiceTokenStore::find(const std::string& nameOrId) const
{
    std::string name = nameOrId;
    const std::string prefix = kVoiceTokenPrefix;
    // Two strings are equal under the comparator when neither is less, so the prefix matches in
    // any letter case, while the remaining name must match exactly. The bare prefix alone isn't
    // stripped, as that would leave an empty name.
    if (name.size() > prefix.size() &&
        !CaseInsensitiveLess()(name.substr(0, prefix.size()), prefix) &&
        !CaseInsensitiveLess()(prefix, name.substr(0, prefix.size())))
        name = name.substr(prefix.size());
    for (auto& token : enumerate())
        if (token.name == name)
            return token;
    return std::nullopt;
}

// Rejects whatever enumerate() would read back differently, before touching the file. A key "a=b",
// for instance, would return as key "a", and one starting with ';' would vanish as a comment.
void VoiceTokenStore::add(const VoiceToken& token) const
{
    if (token.name.empty() || trimSpaces(token.name) != token.name || token.name.find(']') != std::string::npos ||
        !fitsFormat(token.name))
        throw std::runtime_error("voice token name not storable: '" + token.name + "'");
    for (const auto& [key, value] : token.attributes) {
        if (key.empty() || trimSpaces(key) != key || key.find('=') != std::string::npos || !fitsFormat(key) ||
            key[0] == '[' || key[0] == ';' || key[0] == '#')
            throw std::runtime_error("voice token attribute name not storable: '" + key + "'");
        if (!fitsFormat(value) || trimSpaces(value) != value)
            throw std::runtime_error("voice token attribute value not storable: '" + value + "'");
    }
    std::vector<VoiceToken> tokens = enumerate();
    auto it = std::find_if(tokens.begin(), tokens.end(), [&](const VoiceToken& t) { return t.name == token.name; });
    // An existing token is replaced whole in its old position; its former attributes aren't merged
    // in.
    if (it != tokens.end())
        *it = token;
    else
        tokens.push_back(token);
    write(tokens);
}

// Takes the plain name only; unlike find() it doesn't strip the id prefix. Returns false, leaving
// the file untouched, when nothing matches.
bool VoiceTokenStore::remove(const std::string& name) const
{
    std::vector<VoiceToken> tokens = enumerate();
    const auto before = tokens.size();
    tokens.erase(std::remove_if(tokens.begin(), tokens.end(), [&](const VoiceToken& t) { return t.name == name; }),
                 tokens.end());
    if (tokens.size() == before)
        return false;
    write(tokens);
    return true;
}

// Replaces the whole file with the given list, so comments added by hand are lost on the next
// add() or remove().
void VoiceTokenStore::write(const std::vector<VoiceToken>& tokens) const
{
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0)
        makeDirectories(path_.substr(0, slash));

    std::string text = "; Installed speech voices (voice tokens), one section per token.\n";
    for (const auto& token : tokens) {
        text += "\n[" + token.name + "]\n";
        for (const auto& [key, value] : token.attributes)
            text += key + "=" + value + "\n";
    }

    // A temporary name unique to this write, created exclusively (never
    // through a file or link already there), then a rename: readers see the
    // old file or the new one, never a mixture.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The process id separates processes and the counter separates calls within one. The file
        // sits beside the store because rename() can't cross file systems.
        tmp = path_ + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name already taken is worth another try, with the next counter value; other
        // errors would just repeat.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        // write() may take only part of the data, so the loop goes on from done until all is
        // written.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Saved first, since close() and unlink() may overwrite errno.
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the store's
    // name on an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot replace " + path_ + ": " + std::strerror(err));
    }
}

}  // namespace voicetokens
