// A file that is there and that no one can open for reading, natively: mode 000 keeps every user out
// but root, who opens any file whatever its mode. Where the tests run as root, the calling thread
// sheds, while the object lives, the two privileges that let root past a file's mode
// (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), and meets the file as any other user would; other
// threads keep theirs. On Windows a file held open without sharing stands for it instead.
#pragma once
#ifndef _WIN32

#include <string>

class UnreadableFile {
public:
    // Writes `text` to `path`, takes every permission from the file and, for root, the thread's
    // privileges over file modes; then tries to open it.
    UnreadableFile(const std::string& path, const std::string& text);
    // The file's permissions and the thread's privileges back; the file stays.
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // The file could not be opened for reading; when false, `why()` says what was missing.
    bool unreadable() const { return unreadable_; }
    const std::string& why() const { return why_; }
    // The same as the destructor, sooner: before the test reads what was left in the file.
    void restore();

private:
    std::string path_;
    bool unreadable_ = false;
    bool privileges_shed_ = false;
    bool restored_ = false;
    unsigned saved_effective_[2] = {0, 0};
    std::string why_;
};

#endif
