/* libvoxbridge: the speech-API bridge. The voice object loads it by file name,
 * creates one handler per voice instance and hands each speak call over; the
 * bridge runs one voxhost worker process per handler and returns the audio
 * (16-bit mono PCM, 22050 Hz) and word-boundary events through callbacks.
 *
 * Basic usage:
 *   sapi_Initialize(u"");                       // u"" keep stderr, NULL console, else a log file path
 *   const SAPI_Configuration* cfg = sapi_GetConfiguration();   // GUIDs to register under
 *   Handler* h = NULL;
 *   sapi_NewHandler(&h);                        // one per voice object; no worker yet
 *   SAPI_SpeakCallbacks cb = { ctx, writeAudio, addEvent, isAborted };
 *   sapi_Speak(h, "voice-id", u"Hello there.", 0, 12, 1.0f, 1.0f, &cb);  // blocks until spoken
 *   sapi_FreeHandler(h);                        // ends the handler's worker
 *   sapi_Finalize();
 *
 * Threads: each handler is used by one thread at a time; different handlers
 * may speak at the same time on different threads. No function throws.
 */
#ifndef VOXBRIDGE_H
#define VOXBRIDGE_H

#include <stdbool.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#define VOXBRIDGE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The two GUID strings the voice object registers under, in registry form
 * ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"), NUL-terminated UTF-16. */
typedef struct SAPI_Configuration {
    const char16_t* libId;   /* type library */
    const char16_t* classId; /* the voice object's class */
} SAPI_Configuration;

/* One word-boundary event; valid only during the addEvent callback. */
typedef struct SAPI_SpeakEvent {
    uint16_t eventId;     /* always 5: word boundary */
    int32_t paramType;    /* always 0: lParam is no pointer */
    uint64_t reserved;    /* zero */
    uint64_t audioOffset; /* byte offset of the word's audio in this speak call's output */
    uint32_t wParam;      /* word length in UTF-16 units of the caller's text */
    uint32_t lParam;      /* position of the word's first UTF-16 unit in the caller's text */
} SAPI_SpeakEvent;

/* Returns 1 when the application aborted (the bytes were not taken), else 0. */
typedef int32_t (*SAPI_WriteAudioFn)(const void* data, uint32_t byteCount, void* context);
/* The result is not used. */
typedef int32_t (*SAPI_AddEventFn)(const SAPI_SpeakEvent* event, void* context);
/* True when the application wants the speaking to stop. */
typedef bool (*SAPI_IsAbortedFn)(void* context);

typedef struct SAPI_SpeakCallbacks {
    void* context; /* handed back as the last argument of every callback */
    SAPI_WriteAudioFn writeAudio;
    SAPI_AddEventFn addEvent;
    SAPI_IsAbortedFn isAborted;
} SAPI_SpeakCallbacks;

/* Called where a desktop build would show a modal message box (a failed
 * worker, an answer the bridge cannot interpret); the same text is logged.
 * Runs on the speaking thread; the texts are valid only during the call. */
typedef void (*SAPI_NotifyFn)(const char* text, const char* title, void* user);

/* Opaque: one per voice object. */
typedef struct Handler Handler;

/* Chooses the log target (NULL: the console the caller set up; empty: leave
 * the standard streams alone; else the path of a log file that standard
 * output and error are appended to), reads the bridge settings and finds the
 * voxhost executable ("voxhost" in the current folder, else in its parent;
 * the environment variable TALVEX_VOXHOST_PATH overrides the search).
 * Returns 0, or 1 when no executable was found (the library stays usable,
 * speak calls then fail). */
VOXBRIDGE_API int sapi_Initialize(const char16_t* logTarget);

/* The library's configuration record; never NULL, never freed. */
VOXBRIDGE_API const SAPI_Configuration* sapi_GetConfiguration(void);

/* Stores a new handler in *out (NULL on failure or when out is NULL is ignored).
 * Free it with sapi_FreeHandler. */
VOXBRIDGE_API void sapi_NewHandler(Handler** out);

/* Ends the handler's worker and frees the handler; NULL is ignored. */
VOXBRIDGE_API void sapi_FreeHandler(Handler* handler);

/* Speaks the NUL-terminated text (textLength is not used) with the voice id
 * (UTF-8); rate and volume are factors (1.0 = unchanged); textOffset is added
 * to every reported word position. Blocks until the text has been spoken,
 * the application aborted, or the call failed.
 * Returns 0 when the call ended normally (also for a NULL text or an error
 * answer of the worker), 1 when it failed (the notifier, if set, was called). */
VOXBRIDGE_API int32_t sapi_Speak(Handler* handler, const char* voiceId, const char16_t* text, int32_t textOffset,
                                 int32_t textLength, float rate, float volume,
                                 const SAPI_SpeakCallbacks* callbacks);

/* Does nothing; handlers still alive stay usable until freed. */
VOXBRIDGE_API void sapi_Finalize(void);

/* Installs (or, with NULL, removes) the hook called in place of a message
 * box. Process-wide; set it before speaking. */
VOXBRIDGE_API void sapi_SetNotifier(SAPI_NotifyFn notify, void* user);

#ifdef __cplusplus
}
#endif

#endif /* VOXBRIDGE_H */
