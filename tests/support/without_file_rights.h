// The file permissions of an ordinary user for the calling thread, also when the tests run as root:
// root's rights to pass over them (read, write and search any file, change any file's mode) are set
// aside for the scope and taken back after it. Only this thread loses them; the process keeps them.
// Under any other user nothing needs to change. Linux only; elsewhere `active()` is false.
//
//     WithoutFileRights plain;
//     if (!plain.active())
//         GTEST_SKIP() << plain.why();
//     ... a folder of mode 555 now takes no new file, a file of mode 0 does not open ...
#pragma once
#include <string>

class WithoutFileRights {
public:
    WithoutFileRights();
    ~WithoutFileRights();
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

    // True when permissions bind this thread now (not root, or root with its rights set aside).
    bool active() const { return active_; }
    // Why not, for the skip message.
    const std::string& why() const { return why_; }

private:
    bool active_ = false;
    bool dropped_ = false;
    unsigned saved_effective_[2] = {0, 0};
    std::string why_;
};
