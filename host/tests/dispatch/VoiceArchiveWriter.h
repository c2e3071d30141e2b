// Test utility: writes small voice archives as ".zip" files (entries stored,
// not compressed) for the host's own-voice tests, and the entries of a small
// synthetic DNN voice (engine type "dnn") made by the runner's generator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DnnVoiceFixture.h"

namespace voicearchive {

inline uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A zip archive holding the entries, stored, in name order.
inline std::string zipStored(const std::map<std::string, std::string>& entries) {
  std::string body, directory;
  for (const auto& [name, data] : entries) {
    const uint32_t offset = static_cast<uint32_t>(body.size());
    const uint32_t crc = crc32(data);
    put32(body, 0x04034b50);
    put16(body, 20);
    put16(body, 0);       // flags
    put16(body, 0);       // stored
    put16(body, 0);       // time
    put16(body, 0x21);    // 1980-01-01
    put32(body, crc);
    put32(body, static_cast<uint32_t>(data.size()));
    put32(body, static_cast<uint32_t>(data.size()));
    put16(body, static_cast<uint32_t>(name.size()));
    put16(body, 0);
    body += name;
    body += data;

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(data.size()));
    put32(directory, static_cast<uint32_t>(data.size()));
    put16(directory, static_cast<uint32_t>(name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  std::string out = body + directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, static_cast<uint32_t>(body.size()));
  put16(out, 0);
  return out;
}

// Entries of a synthetic DNN voice (PARAVOC at 22050 Hz, one-character
// phone symbols, six frames per phone unless phoneFrames says otherwise). A
// broken voice lacks its acoustic network, so its (background) load fails.
inline std::map<std::string, std::string> dnnVoice(const std::string& voiceName, const std::string& lang,
                                                   bool broken = false, const std::string& vocoder = "PARAVOC",
                                                   int phoneFrames = 6) {
  dnnfixture::VoiceSpec spec;
  spec.defaultPhoneFrames = phoneFrames;
  spec.voiceName = voiceName;
  spec.lang = lang;
  spec.vocoder = vocoder;
  spec.sampleRate = vocoder == "LPCVOX" ? 16000 : 22050;
  spec.symbolWidth = 1;
  spec.acousticHidden = {32, 32};
  std::map<std::string, std::string> entries = dnnfixture::MakeVoice(spec);
  entries["voice_name"] = voiceName + "\r\n";
  if (broken) entries.erase("w/nnets_model/acoustic.model");
  return entries;
}

inline void writeZip(const std::filesystem::path& path, const std::map<std::string, std::string>& entries) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << zipStored(entries);
}

}  // namespace voicearchive
