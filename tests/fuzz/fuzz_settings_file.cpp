// libFuzzer target: any bytes as "fenster.ini". A line of that file is outside input (the user edits it,
// other tools write it). Beyond the sanitizers' checks it asserts what the store promises after a read:
// every value is already repaired (validating again changes nothing), and the file written from it reads
// back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/settings.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const std::string& scratch_path()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/kestrix_fuzz_settings_" + std::to_string(getpid()) + ".ini";
    }();
    return path;
}

void write_scratch(const void* data, size_t size)
{
    FILE* f = std::fopen(scratch_path().c_str(), "wb");
    check(f != nullptr);
    check(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_scratch(data, size);
    reset_settings_to_defaults();
    check(read_settings_file(scratch_path()));
    std::string first;
    format_settings_file(first);

    validate_settings();
    std::string again;
    format_settings_file(again);
    check(again == first);

    write_scratch(first.data(), first.size());
    reset_settings_to_defaults();
    check(read_settings_file(scratch_path()));
    std::string reread;
    format_settings_file(reread);
    check(reread == first);
    std::remove(scratch_path().c_str());
    return 0;
}
