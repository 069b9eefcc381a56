// The data folder's count of compactions (see compaction_count.h).
#include "store/compaction_count.h"

#include <cinttypes>
#include <cstdio>

#include "platform/atomic_file.h"

namespace {

constexpr const char* kFileName = "/compactions.txt";
constexpr size_t kMaxFileBytes = 64;

}  // namespace

int64_t ReadCompactionCount(const std::string& folder) {
    std::string text;
    // A nonzero result from ReadWholeFile counts 0.
    if (ReadWholeFile(folder + kFileName, &text, kMaxFileBytes) != 0) return 0;
    int64_t count = 0;
    // Only the leading number is parsed; a failed parse or a negative value counts 0.
    if (std::sscanf(text.c_str(), "%" SCNd64, &count) != 1 || count < 0) return 0;
    return count;
}

bool CountCompaction(const std::string& folder) {
    const std::string path = folder + kFileName;
    char line[32];
    // 32 bytes hold any int64 in decimal, the newline and the terminator.
    std::snprintf(line, sizeof line, "%" PRId64 "\n", ReadCompactionCount(folder) + 1);
    return ReplaceFileContents(path, path + ".new", line) == 0;
}
