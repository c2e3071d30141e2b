/* libmarknet: Hebrew text to IPA.
 *
 * Basic usage:
 *   cMarknet_InitializeFromFile("/path/to/resources");   // folder, .zip or .dat
 *   int err = 0;
 *   char* ipa = cMarknet_PhoneticizeUTF8("שלום", &err);
 *   if (ipa) { use(ipa); cMarknet_Free(ipa); }
 *   cMarknet_Finalize();
 *
 * One model per process; calls are not synchronised: the caller serialises
 * them. No C++ exception leaves these functions: a failure is a false result
 * or a null string with *err set, and a line on standard error. Null texts
 * and paths are refused that way.
 */
#ifndef TALVEX_CMARKNET_H
#define TALVEX_CMARKNET_H

#include <stdbool.h>

#define MARKNET_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the dictionaries (first call of the process only) and loads the
 * diacritisation model from the "marknet_resources" folder of the resources
 * archive at path (a folder, a ".zip" or a ".dat" file). False only when the
 * archive cannot be opened; a missing or unusable model is logged and texts
 * are then phoneticized without the model's points. */
MARKNET_API bool cMarknet_InitializeFromFile(const char* path);
/* The same from a zip image in memory (not copied; needed only during the
 * call; size counts bytes). False for a null image with a non-zero size or a
 * negative size. */
MARKNET_API bool cMarknet_InitializeFromMemory(const void* zipImage, int size);
/* IPA of a NUL-terminated UTF-8 text. Returns a malloc'd string to free with
 * cMarknet_Free ("" for an empty text), or null on failure with *err (when
 * not null) set to a non-zero code. */
MARKNET_API char* cMarknet_PhoneticizeUTF8(const char* text, int* err);
/* Frees a string of cMarknet_PhoneticizeUTF8; null is accepted. */
MARKNET_API void cMarknet_Free(void* p);
/* Unloads the diacritisation model; the dictionaries stay. The next
 * initialisation loads the model again. */
MARKNET_API void cMarknet_Finalize(void);

#ifdef __cplusplus
}
#endif

#endif
