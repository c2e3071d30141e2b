// libspellnet.so is the core's objects linked whole; its exports are the
// cSpellnet_ functions of entrypoint.cpp.
#include "cSpellnet.h"
