// libmarknet.so is the core's objects linked whole; its exports are the
// cMarknet_ functions of entrypoint.cpp.
#include "cMarknet.h"
