// Whole-file reads and crash-safe whole-file replacement. A replacement is
// written to a temporary file beside the target, flushed to disk and renamed
// over the target, so a reader (or a crash at any moment) sees either the old
// file or the new one, never a part. Callers serialise writers of one file
// themselves (for the page-name files: the store mutex). Safe for concurrent
// use on different files.
#pragma once

#include <cstddef>
#include <string>

enum class FileReadResult { kOk, kMissing, kFailed };

// Reads the whole file into *out. Files larger than maxBytes fail.
FileReadResult ReadWholeFile(const std::string& path, std::string* out, size_t maxBytes);

// Replaces (or creates) the file with bytes. New files get mode 0600.
bool ReplaceWholeFile(const std::string& path, const std::string& bytes);
