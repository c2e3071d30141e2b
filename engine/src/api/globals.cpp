#include "globals.h"

namespace talvexengine {

std::string dataPath;
std::atomic<bool> verbose{true};

}  // namespace talvexengine
