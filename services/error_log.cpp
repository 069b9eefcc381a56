// The error log and LogError. The log is constant-initialised (its mutex and
// string have constexpr constructors), so it is usable before any other
// static object of the module is constructed.
#include "services/error_log.h"

#include <cstdarg>
#include <cstdio>

// clang 14 cannot run libstdc++'s std::string constructor at compile time (the
// fuzzing builds use it); there the log is an ordinary global, which is still
// set up before any code of the module runs in a fuzz target.
#if defined(__clang__) && __clang_major__ < 15
CErrorLog g_errorLog;
#else
constinit CErrorLog g_errorLog;
#endif

void CErrorLog::Append(const char* message) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_text.append("<br>");
    m_text.append(message);
    m_text.append("<br>");
}

std::string CErrorLog::Text() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
}

bool CErrorLog::IsEmpty() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text.empty();
}

void LogError(const char* format, ...) {
    char buffer[kLogMessageBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';  // an encoding error logs an empty message
    g_errorLog.Append(buffer);
}
