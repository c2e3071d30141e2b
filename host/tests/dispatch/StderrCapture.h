// Test utility: collects what the code under test writes to standard error
// (the log) while the object lives.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class StderrCapture {
public:
    StderrCapture()
    {
        char tmpl[] = "/tmp/talvex-stderr-XXXXXX";
        const int fd = mkstemp(tmpl);
        path_ = tmpl;
        std::fflush(stderr);
        saved_ = fcntl(2, F_DUPFD_CLOEXEC, 0);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture()
    {
        restore();
        unlink(path_.c_str());
    }
    // Everything written so far.
    std::string text()
    {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
    }

private:
    std::string path_;
    int saved_ = -1;
};
