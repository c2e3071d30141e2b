// STAND-IN for libmarknet, the neural Hebrew phonetizer, until the real
// library is linked in its place. It builds no model and knows no Hebrew:
//   cMarknet_InitializeFromFile    true when the resources folder at path
//                                  holds a non-empty "marknet_resources"
//                                  folder, else false (nothing to load);
//   cMarknet_InitializeFromMemory  false (no zip reader here);
//   cMarknet_PhoneticizeUTF8       a malloc'd copy of the text, *err = 0
//                                  (null text: null, *err = 1);
//   cMarknet_Free                  free;
//   cMarknet_Finalize              nothing.
#include <cMarknet.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern "C" {

MARKNET_API bool cMarknet_InitializeFromFile(const char* path) {
  if (path == nullptr) return false;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path) / "marknet_resources";
  return std::filesystem::is_directory(folder, ec) && !std::filesystem::is_empty(folder, ec) && !ec;
}

MARKNET_API bool cMarknet_InitializeFromMemory(const void*, int) { return false; }

MARKNET_API char* cMarknet_PhoneticizeUTF8(const char* text, int* err) {
  if (text == nullptr) {
    if (err != nullptr) *err = 1;
    return nullptr;
  }
  if (err != nullptr) *err = 0;
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

MARKNET_API void cMarknet_Free(void* p) { std::free(p); }

MARKNET_API void cMarknet_Finalize(void) {}

}  // extern "C"
