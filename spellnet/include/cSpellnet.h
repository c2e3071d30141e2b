/* libspellnet: French (and Quebec French) text to IPA.
 *
 * Basic usage:
 *   cSpellnet_InitializeFromFile("/path/to/resources");   // folder, .zip or .dat
 *   int err = 0;
 *   char* ipa = cSpellnet_PhoneticizeUTF8("Bonjour, 14h30.", quebec, &err);
 *   if (ipa) { use(ipa); cSpellnet_Free(ipa); }
 *   cSpellnet_Finalize();
 *
 * One model per process; calls are not synchronised: the caller serialises
 * them. No C++ exception leaves these functions: a failure is a false result
 * or a null string with *err set, and a line on standard error.
 */
#ifndef TALVEX_CSPELLNET_H
#define TALVEX_CSPELLNET_H

#include <stdbool.h>

#define SPELLNET_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Loads "spellnet_resources/model.pt", "input_vocab.txt" and "ipa_vocab.txt"
 * from the resources archive at path. False on failure (the model loaded
 * before, if any, stays). */
SPELLNET_API bool cSpellnet_InitializeFromFile(const char* path);
/* The same from a zip image in memory (not copied; needed only during the call). */
SPELLNET_API bool cSpellnet_InitializeFromMemory(const void* zipImage, int size);
/* IPA of a NUL-terminated UTF-8 text; quebec applies the Quebec affrication.
 * Returns a malloc'd string to free with cSpellnet_Free ("" for an empty
 * text), or null on failure with *err (when not null) set to 1: no model
 * loaded, a null text, or an error of the normaliser or the model. */
SPELLNET_API char* cSpellnet_PhoneticizeUTF8(const char* text, bool quebec, int* err);
/* Frees a string of cSpellnet_PhoneticizeUTF8; null is accepted. */
SPELLNET_API void cSpellnet_Free(void* p);
/* Unloads the model; nothing happens when none is loaded. */
SPELLNET_API void cSpellnet_Finalize(void);

#ifdef __cplusplus
}
#endif

#endif
