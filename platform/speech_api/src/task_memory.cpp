// The task allocator of the speech-API stand-in: the C library's heap, which
// every module of the process shares.
#include "speech_api.h"

#include <cstdlib>
#include <cstring>

namespace speechapi {

void* CoTaskMemAlloc(size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

char16_t* CoTaskMemDupString(const std::u16string& text)
{
    auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}

}  // namespace speechapi
