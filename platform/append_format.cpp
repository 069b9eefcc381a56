// AppendFormat: measures, then formats straight into the string's tail.
#include "platform/append_format.h"

#include <cstdarg>
#include <cstdio>

void AppendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf consumes a va_list, so measuring uses a copy and args stays fresh for writing.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        const size_t start = out.size();
        // Room for vsnprintf's terminating zero, cut off after: "%d" of 42 appended to "x" sizes
        // 4, ends 3.
        out.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data() + start, static_cast<size_t>(length) + 1, format, args);
        out.resize(start + static_cast<size_t>(length));
    }
    va_end(args);
}
