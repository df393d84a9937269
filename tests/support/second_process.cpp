/*
 * Runs the current gtest program again with a filter and one environment variable, then collects
 * its exit status. The variable travels by inheritance: it is set in this process, the child is
 * started, and it is removed again. The returned value goes to second_process_ends(), which also
 * accepts the -1 of a failed start.
 */
#include "tests/support/second_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

void set_environment_variable(const char* key, const std::string& value)
{
#ifdef _WIN32
    _putenv((std::string(key) + "=" + value).c_str());
#else
    // setenv with an empty value would leave the variable present but empty.
    if (value.empty())
        unsetenv(key);
    else
        setenv(key, value.c_str(), 1);
#endif
}

intptr_t start_second_process(const std::string& filter, const char* key, const std::string& value)
{
    set_environment_variable(key, value);
    const std::string self = ::testing::internal::GetArgvs()[0];
    const std::string filter_arg = "--gtest_filter=" + filter;
#ifdef _WIN32
    // Started directly, not through a command shell: under Wine each program start is most of the
    // case's time. The arguments are joined by blanks into the command line.
    const std::string quoted = "\"" + self + "\"";
    // Only the program path is quoted, so a blank in the filter would split it into two arguments.
    const intptr_t process = _spawnl(_P_NOWAIT, self.c_str(), quoted.c_str(), filter_arg.c_str(), "--gtest_brief=1",
                                     nullptr);
#else
    pid_t pid = -1;
    std::string args[] = {self, filter_arg, "--gtest_brief=1"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    const intptr_t process = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
#endif
    // A value the variable had before the call is not restored.
    set_environment_variable(key, "");
    return process;
}

int second_process_ends(intptr_t process)
{
    // waitpid would take -1 as "any child", so a failed start must end here.
    if (process == -1)
        return -1;
#ifdef _WIN32
    int status = -1;
    return _cwait(&status, process, 0) == -1 ? -1 : status;
#else
    int status = 0;
    if (waitpid(static_cast<pid_t>(process), &status, 0) != static_cast<pid_t>(process))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
