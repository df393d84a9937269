// This test program started again as a second process (a second game client on the same folder):
// one test of it, chosen by its gtest filter, with one variable of the environment set for it.
#pragma once
#include <cstdint>
#include <string>

// Sets a variable of this process's environment, which a second process started now inherits; an
// empty `value` removes it.
void set_environment_variable(const char* key, const std::string& value);
// The process, or -1 when it could not be started. An empty `value` removes the variable.
intptr_t start_second_process(const std::string& filter, const char* key, const std::string& value);
// Waits for it to end: its exit status, -1 when it did not end by itself.
int second_process_ends(intptr_t process);
