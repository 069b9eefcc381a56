// How many bucket files were compacted in a data folder, over every process
// that wrote to it: "compactions.txt" in the folder, one number, replaced
// whole (sync and rename) by the process that compacts, under the store
// mutex that its compaction holds. A missing or damaged file counts 0.
#pragma once

#include <cstdint>
#include <string>

int64_t ReadCompactionCount(const std::string& folder);
// Adds one. False when the file could not be written (it is then as it was).
bool CountCompaction(const std::string& folder);
