/*
 * liblexon: text to phoneme strings for the supported languages.
 *
 * Basic usage:
 *   lexon_InitOptions options;
 *   lexon_InitializeOptions(&options);           // loadAllLanguages = 0
 *   options.dataPath = "resources.dat";
 *   lexon_InitializeEx(&options);                // registers every language, loads none
 *   if (lexon_IsLanguageSupported("en_us")) lexon_EnableLanguage("en_us");
 *   int err = 0;
 *   char* phonemes = lexon_PhoneticizeUTF8("Hello world.", "en_us", &err);
 *   if (phonemes) { use(phonemes); lexon_Free(phonemes); }
 *   lexon_Finalize();                            // unloads every language
 *
 * Strings are NUL-terminated UTF-8, except the text of the two UTF16 functions
 * (UTF-16). Language names are normalised by the library (lower case, "-" read
 * as "_", surrounding white space ignored): " EN-US " finds "en_us".
 *
 * Error codes written through err (nothing is written when err is null):
 *   LEXON_OK (0)            success (written first)
 *   LEXON_ERR_NOT_LOADED (1) no engine is loaded under the language name
 *   LEXON_ERR_FAILED (2)     the call failed while running (bad text, null text, ...)
 *
 * Failures inside the library are logged on standard error
 * ("[pid] [time] [lexon] message").
 *
 * Tests only: when TALVEX_LEXON_STANDIN_ENGINE is set at lexon_InitializeEx
 * (a comma-separated list of names), a stand-in engine (letter-by-letter
 * spelling) is registered under the listed names the library does not know
 * (test languages).
 *
 * Threads: only the phoneticize, normalise and process functions take the
 * library's lock. Initialising, enabling, disabling, finalising and the
 * supported-language query take none: a caller that loads or unloads languages
 * while another thread phoneticizes serialises those calls itself.
 * No exception leaves any function of this header.
 */
#ifndef LEXON_H
#define LEXON_H

#include <stdbool.h>
#include <stdint.h>

/* UTF-16 code unit (char16_t: the platform wide character is 32-bit here). */
#ifndef __cplusplus
#include <uchar.h>
#endif
#define LEXON_CHAR16 char16_t

#define LEXON_API __attribute__((visibility("default")))

#define LEXON_OK 0
#define LEXON_ERR_NOT_LOADED 1
#define LEXON_ERR_FAILED 2

#ifdef __cplusplus
extern "C" {
#endif

/* Options of lexon_InitializeEx, filled by the caller. */
typedef struct lexon_InitOptions {
  uint8_t loadAllLanguages; /* non-zero: every registered language is loaded at initialisation */
  const char* dataPath;     /* UTF-8 path of the resources archive; null counts as "" */
} lexon_InitOptions;

/* Options of lexon_ProcessUTF8; only language is read. */
typedef struct lexon_ProcessOptions {
  const char* language;
} lexon_ProcessOptions;

/* One intermediate stage of lexon_ProcessUTF8 (both strings owned by the output record). */
typedef struct lexon_DebugItem {
  char* name;
  char* text;
} lexon_DebugItem;

/* Result of lexon_ProcessUTF8; released only by lexon_FreeOutput. */
typedef struct lexon_ProcessOutput {
  char* normalized;
  char* phonemes;
  int32_t debugCount;
  lexon_DebugItem* debug;
} lexon_ProcessOutput;

/* Stores the data path, registers every language factory, optionally loads every
   language in byte order of the names, stopping at the first that fails to load
   (logged; the languages loaded before it stay). Reports no failure. */
LEXON_API void lexon_InitializeEx(const lexon_InitOptions* options);
/* lexon_InitializeEx with loadAllLanguages = 1 and the given path. */
LEXON_API void lexon_Initialize(const char* dataPath);
/* Sets loadAllLanguages to 0; dataPath is left as it was. */
LEXON_API void lexon_InitializeOptions(lexon_InitOptions* options);

/* Loads the engine of the language when it is registered and not loaded yet;
   an unknown name does nothing; a failed load is logged and leaves the
   language unloaded. */
LEXON_API void lexon_EnableLanguage(const char* language);
/* Unloads the engine of the language, if loaded. */
LEXON_API void lexon_DisableLanguage(const char* language);
/* Unloads every loaded engine; registered languages stay enableable. */
LEXON_API void lexon_DisableAllLanguages(void);
/* Same as lexon_DisableAllLanguages; the library stays usable without a new initialisation. */
LEXON_API void lexon_Finalize(void);
/* True when a factory is registered under the normalised name (loaded or not);
   false for a null name. */
LEXON_API bool lexon_IsLanguageSupported(const char* language);

/* Phoneme string of the text, or null on failure (err 1 or 2; a null text or
   a null or ill-formed language name is error 2). Text that is not UTF-8 is
   error 2 in the languages that decode it strictly (a sequence cut short by
   the end of the text is dropped there); fr_fr_ipa and fr_ca_ipa skip what is
   ill-formed, he_il and he_il_ipa read it as U+FFFD or skip it. Free with
   lexon_Free. */
LEXON_API char* lexon_PhoneticizeUTF8(const char* text, const char* language, int* err);
/* lexon_PhoneticizeUTF8 of the UTF-16 text; the result is UTF-8. Free with lexon_Free. */
LEXON_API char* lexon_PhoneticizeUTF16(const LEXON_CHAR16* text, const char* language, int* err);
/* The engine's normalised text, or null on failure; ill-formed text as for
   lexon_PhoneticizeUTF8 (he_il hands the bytes back as given, brackets and
   double quotes spaced). Free with lexon_Free. */
LEXON_API char* lexon_NormalizeUTF8(const char* text, const char* language, int* err);
/* lexon_NormalizeUTF8 of the UTF-16 text. Free with lexon_Free. */
LEXON_API char* lexon_NormalizeUTF16(const LEXON_CHAR16* text, const char* language, int* err);
/* Normalised text, phonemes and every intermediate stage, or null on failure.
   The stages hold the text decoded strictly, so text that is not UTF-8 is
   error 2 in every language (a sequence cut short by the end of the text is
   dropped). Free with lexon_FreeOutput. */
LEXON_API lexon_ProcessOutput* lexon_ProcessUTF8(const char* text, const lexon_ProcessOptions* options,
                                                 int* err);

/* Frees a string returned by a phoneticize or normalise function; null is allowed. */
LEXON_API void lexon_Free(const void* string);
/* Frees a record returned by lexon_ProcessUTF8 with everything it holds; null is allowed. */
LEXON_API void lexon_FreeOutput(lexon_ProcessOutput* output);

#ifdef __cplusplus
}
#endif

#endif /* LEXON_H */
