// The files of the user's data: folders made and checked, files opened
// privately, removed and told apart by their stamps. Plain functions over
// the current file system (platform/file_seam.h); callable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace platform {

// Creates a folder with the given permission bits (applied by the kernel at
// creation, so it is never more open in between). False when it cannot be
// made, including when it exists.
bool CreateFolder(const std::string& path, unsigned mode);

// Opens a file of the user's data for reading and writing without following
// a link in its last component, creating it with mode 0600 when missing. A
// file that exists must be a regular file; group and other permission bits
// are taken off it. A file that the owner may write but not read is made
// readable too (the counterpart of clearing a read-only attribute). 0 with
// *file open for reading and writing, or the errno value (ELOOP for a link,
// EISDIR for a folder) with *file closed.
int OpenPrivateFile(const std::string& path, CFile* file);

// Removes a file (never a folder). True when it is gone, also when it was
// not there; else false with *error set to the errno value.
bool RemoveFile(const std::string& path, int* error);

// How strict CheckOwnFolder is about the permission bits of group and others.
enum class FolderPrivacy {
    kNoOtherWriters,  // nobody else may write (reading is left to the user)
    kPrivate,         // no bits at all for group and others
};

// Checks that path is a folder (not a link to one) of the calling user that
// passes privacy. "" when it does; else the reason as words that follow the
// path in a message, such as "is owned by another user (uid 65534)".
std::string CheckOwnFolder(const std::string& path, FolderPrivacy privacy);

// Whether path is a folder that the calling user owns and may write to
// (links followed). False when it cannot be read.
bool IsWritableOwnFolder(const std::string& path);

// What tells one state of an open file from another: which file it is, its
// length and the times of its last change. Any write moves the times, and
// a file replaced under the same name is another file or has other times.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Whether path names the open file itself (no link, not removed or replaced)
// as a regular file with read and write permission for its owner and none
// for group and others: a file that OpenPrivateFile would open as it is.
// When it is and stamp is not null, *stamp is the open file's stamp.
bool IsPrivateFileAt(const std::string& path, const CFile& file, FileStamp* stamp = nullptr);

// The stamp of an open file; a stamp with size -1 when it cannot be had.
FileStamp StampOf(const CFile& file);
// The stamp of what a path names, a link itself rather than what it points
// to; size -1 when there is nothing there or it is not a regular file.
FileStamp StampOfPath(const std::string& path);

}  // namespace platform
