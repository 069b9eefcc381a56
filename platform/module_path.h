// Where the running code lives: the file of the shared object that contains a
// given address, and the running executable.
#pragma once

#include <string>

// Full path of the loaded file (shared library or executable) that contains
// address; empty when it cannot be found.
std::string ModuleFilePath(const void* address);
// Full path of the running executable (/proc/self/exe); empty when unknown.
std::string HostExecutablePath();
