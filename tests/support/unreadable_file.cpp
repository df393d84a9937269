/*
 * Makes a file that cannot be opened and proves it with a real open, so the result rests on the
 * system's answer and not on the steps before it. Each early exit leaves its reason in `why_`. The
 * destructor goes through `restore()`, which must run on the constructing thread, because
 * capabilities belong to one thread.
 */
#include "tests/support/unreadable_file.h"

#ifndef _WIN32

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

namespace {

#ifdef __linux__
// The calling thread's capability sets (the raw calls act on this thread only; thread 0 is the caller).
bool thread_capabilities(bool set, __user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
// Capabilities 1 and 2 give the mask 0x6; both lie below 32, so only word 0 is tested and cleared.
constexpr unsigned k_file_mode_privileges = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
#endif

} // namespace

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
#ifdef __linux__
    __user_cap_data_struct caps[2] = {};
    if (thread_capabilities(false, caps) && (caps[0].effective & k_file_mode_privileges) != 0) {
        saved_effective_[0] = caps[0].effective;
        saved_effective_[1] = caps[1].effective;
        // The permitted set stays whole, which is what lets `restore()` raise these bits again.
        caps[0].effective &= ~k_file_mode_privileges;
        privileges_shed_ = thread_capabilities(true, caps);
    }
#endif
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        unreadable_ = true;
        return;
    }
    close(fd);
    why_ = "a file of mode 000 still opens for this user (uid " + std::to_string(geteuid()) +
           "), who keeps the privileges over file modes";
}

void UnreadableFile::restore()
{
    if (restored_)
        return;
    // Makes the destructor after an explicit call a no-op, so a mode the test set since then
    // survives.
    restored_ = true;
#ifdef __linux__
    if (privileges_shed_) {
        // Read afresh so the permitted and inheritable sets go back unchanged.
        __user_cap_data_struct caps[2] = {};
        if (thread_capabilities(false, caps)) {
            caps[0].effective = saved_effective_[0];
            caps[1].effective = saved_effective_[1];
            thread_capabilities(true, caps);
        }
    }
#endif
    chmod(path_.c_str(), 0644);
}

UnreadableFile::~UnreadableFile() { restore(); }

#endif
