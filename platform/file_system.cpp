// The files of the user's data over the current file system. See
// file_system.h.
#include "platform/file_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

// The bits OpenPrivateFile adds for the owner, and the pair IsPrivateFileAt requires to be both
// set.
constexpr uint32_t kOwnerReadWrite = 0600;
// Any of these bits set makes a file not private: OpenPrivateFile strips them and IsPrivateFileAt
// refuses the file.
constexpr uint32_t kGroupAndOthers = 077;

// A stamp keeps which file it is, its length and its times; kind, owner and permissions are not
// part of it.
FileStamp StampOfInfo(const FileInfo& info) {
    FileStamp stamp;
    stamp.device = info.device;
    stamp.inode = info.inode;
    stamp.size = info.size;
    stamp.modifiedNs = info.modifiedNs;
    stamp.changedNs = info.changedNs;
    return stamp;
}

// A file the owner may write but not read gets both, as a read-only
// attribute would be cleared; then it is opened again.
int OpenWriteOnlyFile(const std::string& path, CFile* file) {
    CFile writeOnly;
    // Any failure here answers EACCES, so the caller reports the refusal of the first open,
    // whatever this open met.
    if (writeOnly.Open(path, OpenMode::kWriteExisting) != 0) return EACCES;
    FileInfo info;
    if (writeOnly.Describe(&info) == 0 && info.kind == FileKind::kRegular)
        writeOnly.SetPermissions((info.permissions & 0700) | kOwnerReadWrite);
    writeOnly.Close();
    return file->Open(path, OpenMode::kReadWrite);
}

}  // namespace

bool CreateFolder(const std::string& path, unsigned mode) {
    return FileSystem().MakeFolder(path, mode) == 0;
}

int OpenPrivateFile(const std::string& path, CFile* file) {
    int error = file->Open(path, OpenMode::kReadWrite);
    // Only a refusal of access takes the write-only route; ELOOP and the other errors are returned
    // as they are.
    if (error == EACCES) error = OpenWriteOnlyFile(path, file);
    if (error != 0) return error;
    FileInfo info;
    error = file->Describe(&info);
    if (error == 0 && info.kind != FileKind::kRegular)
        error = info.kind == FileKind::kFolder ? EISDIR : EPERM;
    if (error != 0) {
        // On every error the file is closed, so a caller never holds a descriptor together with a
        // failure.
        file->Close();
        return error;
    }
    // Clears the group and other bits but keeps the owner and special bits, so 0664 becomes 0600.
    // A failed change is ignored, and the file stays open.
    if ((info.permissions & kGroupAndOthers) != 0) file->SetPermissions(info.permissions & 07700);
    return 0;
}

bool RemoveFile(const std::string& path, int* error) {
    const int result = FileSystem().Remove(path);
    // A missing file counts as removed; *error is written only on failure.
    if (result == 0 || result == ENOENT) return true;
    *error = result;
    return false;
}

std::string CheckOwnFolder(const std::string& path, FolderPrivacy privacy) {
    FileInfo info;
    // Links are not followed, so a link is reported as one instead of being checked through.
    if (const int error = FileSystem().DescribePath(path, false, &info); error != 0)
        return "cannot be used: " + ErrorText(error);
    if (info.kind == FileKind::kLink) return "is a link (a folder is needed)";
    if (info.kind != FileKind::kFolder) return "is not a folder";
    char text[96];
    if (info.owner != ::geteuid()) {
        std::snprintf(text, sizeof text, "is owned by another user (uid %u)", info.owner);
        return text;
    }
    // kNoOtherWriters refuses only write bits: 0755 passes it, but fails kPrivate.
    const uint32_t refused = privacy == FolderPrivacy::kPrivate ? 077 : 022;
    if ((info.permissions & refused) != 0) {
        std::snprintf(
            text, sizeof text, "is open to other users (mode %04o; %s)", info.permissions,
            privacy == FolderPrivacy::kPrivate ? "0700 is needed" : "others may not write to it");
        return text;
    }
    return "";
}

bool IsWritableOwnFolder(const std::string& path) {
    FileInfo info;
    // Unlike CheckOwnFolder, this follows links. Ownership is compared with the effective uid, and
    // write access is asked of access(2).
    if (FileSystem().DescribePath(path, true, &info) != 0 || info.kind != FileKind::kFolder)
        return false;
    return info.owner == ::geteuid() && ::access(path.c_str(), W_OK) == 0;
}

bool IsPrivateFileAt(const std::string& path, const CFile& file, FileStamp* stamp) {
    FileInfo atPath, open;
    if (!file.IsOpen() || FileSystem().DescribePath(path, false, &atPath) != 0 ||
        file.Describe(&open) != 0)
        return false;
    // A matching device and inode show that path still names this open file; a removed or replaced
    // file differs here, or fails to be described above.
    const bool same = atPath.kind == FileKind::kRegular &&
                      (atPath.permissions & kGroupAndOthers) == 0 &&
                      (atPath.permissions & kOwnerReadWrite) == kOwnerReadWrite &&
                      atPath.device == open.device && atPath.inode == open.inode;
    // The stamp comes from the open file, which the check has just shown to be the file at path.
    if (same && stamp) *stamp = StampOfInfo(open);
    return same;
}

FileStamp StampOf(const CFile& file) {
    FileInfo info;
    // The default stamp, with size -1, marks a file that cannot be described.
    if (file.Describe(&info) != 0) return FileStamp();
    return StampOfInfo(info);
}

FileStamp StampOfPath(const std::string& path) {
    FileInfo info;
    // A link, a folder or nothing at path all give the default stamp.
    if (FileSystem().DescribePath(path, false, &info) != 0 || info.kind != FileKind::kRegular)
        return FileStamp();
    return StampOfInfo(info);
}

}  // namespace platform
