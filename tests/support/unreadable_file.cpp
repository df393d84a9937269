#include "tests/support/unreadable_file.h"

#ifndef _WIN32

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UnreadableFile::UnreadableFile(const std::string& path, const std::string& text) : path_(path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        if (f)
            std::fclose(f);
        why_ = "cannot write " + path;
        return;
    }
    std::fclose(f);
    if (chmod(path.c_str(), 0) != 0) {
        why_ = "cannot take the permissions from " + path + ": " + std::strerror(errno);
        return;
    }
    rights_.emplace();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        unreadable_ = true;
        return;
    }
    close(fd);
    why_ = rights_->active() ? "a file of mode 000 still opens for this user (uid " + std::to_string(geteuid()) + ")"
                             : rights_->why();
}

void UnreadableFile::restore()
{
    if (restored_)
        return;
    restored_ = true;
    rights_.reset();
    chmod(path_.c_str(), 0644);
}

UnreadableFile::~UnreadableFile() { restore(); }

#endif
