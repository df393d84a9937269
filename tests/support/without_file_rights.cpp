#include "tests/support/without_file_rights.h"

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The thread's own capability sets (the raw call acts on this thread alone, unlike the C library's
// calls that change a user id for every thread).
bool get_caps(__user_cap_data_struct data[2])
{
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &head, data) == 0;
}

bool set_caps(__user_cap_data_struct data[2])
{
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &head, data) == 0;
}

constexpr unsigned bit(int cap) { return 1u << (cap & 31); }
constexpr unsigned k_file_rights = bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER);

} // namespace

WithoutFileRights::WithoutFileRights()
{
    __user_cap_data_struct data[2]{};
    if (!get_caps(data)) {
        why_ = std::string("cannot read this thread's capabilities: ") + std::strerror(errno);
        return;
    }
    if ((data[0].effective & k_file_rights) == 0) {
        active_ = true; // an ordinary user, or root without these rights already
        return;
    }
    saved_effective_[0] = data[0].effective;
    saved_effective_[1] = data[1].effective;
    data[0].effective &= ~k_file_rights;
    if (!set_caps(data)) {
        why_ = std::string("cannot set aside root's file rights: ") + std::strerror(errno);
        return;
    }
    dropped_ = true;
    active_ = true;
}

WithoutFileRights::~WithoutFileRights()
{
    if (!dropped_)
        return;
    __user_cap_data_struct data[2]{};
    if (!get_caps(data))
        return;
    data[0].effective = saved_effective_[0];
    data[1].effective = saved_effective_[1];
    set_caps(data);
}

#else

WithoutFileRights::WithoutFileRights() : why_("file permissions bind every user only on Linux here") {}
WithoutFileRights::~WithoutFileRights() = default;

#endif
