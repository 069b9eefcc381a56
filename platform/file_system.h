// Small file-system operations the store needs beyond the C library's
// buffered files. Plain functions; callable from any thread.
#pragma once

#include <string>

namespace platform {

// Creates a folder with the given permission bits (applied by the kernel at
// creation, so it is never more open in between). False when it cannot be
// made, including when it exists.
bool CreateFolder(const std::string& path, unsigned mode);

// Gives the file's owner read and write permission if it lacks either (the
// counterpart of clearing a read-only attribute). False on failure.
bool MakeOwnerReadWrite(const std::string& path);

}  // namespace platform
