#pragma once
// Counts the open descriptors of this process, the same way in the tests
// and in the fake worker, so that their figures can be compared.
#include <dirent.h>

namespace bridge_test {

// Entries of /proc/self/fd, less the one this count opens itself; 0 when
// /proc is not there.
inline int countOpenDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') ++count;
        }
        closedir(d);
        --count;  // the directory's own descriptor
    }
    return count;
}

}  // namespace bridge_test
