// Voice-token store: the machine's list of installed speech voices.
//
// Stands in for the speech API's registry of voice tokens. One text file,
// "voice-tokens.ini" in the machine-wide "Talvex" folder
// (<common data folder>/Talvex/, see known_folders.h), one section per
// token, its name the token key below kVoiceTokenPrefix, its lines the token's
// attributes:
//
//   [TalvexOutside_en-US_Alex]
//   Name=Alex (outside voice)
//   Language=409
//   Gender=Male
//   Engine=espeak-ng
//   EspeakVoice=en-us
//
// Lines starting with ';' or '#' are comments; names and values are trimmed of
// spaces; attribute names match case-insensitively, token names exactly.
// The store is read afresh by every call, so tokens added by another process
// are seen at once. Not synchronised: one writer at a time (add() replaces the
// file through a temporary file and a rename, so readers never see half a file).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voicetokens {

// Token identifiers are this prefix followed by the token name.
inline constexpr const char* kVoiceTokenPrefix = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";

// Attribute names this layer itself gives meaning to.
inline constexpr const char* kAttrEngine = "Engine";            // "espeak-ng" for outside voices
inline constexpr const char* kAttrEspeakVoice = "EspeakVoice";  // espeak-ng voice that speaks the token
inline constexpr const char* kEngineEspeak = "espeak-ng";

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct VoiceToken {
    std::string name;  // token key below kVoiceTokenPrefix
    std::map<std::string, std::string, CaseInsensitiveLess> attributes;

    // Empty when the attribute is not set.
    std::string attribute(const std::string& key) const;
    // kVoiceTokenPrefix + name.
    std::string id() const;
};

class VoiceTokenStore {
public:
    // The store in the machine-wide folder.
    VoiceTokenStore();
    // A store in a file of the caller's choice (tests, tools).
    explicit VoiceTokenStore(std::string filePath);

    const std::string& path() const { return path_; }

    // All tokens in file order. A missing file is an empty store; an unreadable
    // or malformed file throws std::runtime_error naming the line.
    std::vector<VoiceToken> enumerate() const;
    // By token name, or by full identifier (kVoiceTokenPrefix + name).
    std::optional<VoiceToken> find(const std::string& nameOrId) const;
    // Adds the token or replaces the one of the same name; creates the folder
    // and file when missing. Throws std::runtime_error on a name or value the
    // format cannot hold (empty, ']', line breaks) or on a write failure.
    void add(const VoiceToken& token) const;
    // Removes the token; false when there was none.
    bool remove(const std::string& name) const;

    // <common data folder>/Talvex/voice-tokens.ini ($TALVEX_COMMON_DIR, else /var/lib).
    static std::string defaultPath();

private:
    void write(const std::vector<VoiceToken>& tokens) const;
    std::string path_;
};

}  // namespace voicetokens
