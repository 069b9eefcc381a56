// AppendFormat: printf-style formatting appended to a std::string, formatted
// in full whatever the length of the result. Used where the system builds
// HTML text (status report, statistics cells). Safe on any thread.
#pragma once

#include <string>

// Appends the formatted text to out. A format error appends nothing.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
