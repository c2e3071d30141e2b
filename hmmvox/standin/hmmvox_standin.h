/*
 * STAND-IN only: test hooks of the stand-in libhmmvox (not part of the real
 * library's interface). Tests that use them run against the stand-in.
 */
#ifndef HMMVOX_STANDIN_H
#define HMMVOX_STANDIN_H

#include "hmmvox.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engines created by htsengine_CreateEngine since the library was loaded
   (successful or not). */
HMMVOX_API int htsengine_standin_CreatedEngineCount(void);

#ifdef __cplusplus
}
#endif

#endif /* HMMVOX_STANDIN_H */
