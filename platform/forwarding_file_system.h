// CForwardingFileSystem: a file system that hands every call to the real
// one. A file system that changes a few calls (faults for the tests, no
// syncing for the fuzz targets) derives from it and overrides only those.
#pragma once

#include <string>
#include <vector>

#include "platform/file_seam.h"

namespace platform {

class CForwardingFileSystem : public IFileSystem {
  public:
    int Open(const std::string& path, OpenMode mode, int* handle) override {
        return Real().Open(path, mode, handle);
    }
    int Close(int handle) override { return Real().Close(handle); }
    int ReadAt(int handle, int64_t offset, void* data, size_t size, size_t* got) override {
        return Real().ReadAt(handle, offset, data, size, got);
    }
    int WriteAt(int handle, int64_t offset, const void* data, size_t size,
                size_t* written) override {
        return Real().WriteAt(handle, offset, data, size, written);
    }
    int Sync(int handle) override { return Real().Sync(handle); }
    int Truncate(int handle, int64_t length) override { return Real().Truncate(handle, length); }
    int SetPermissions(int handle, uint32_t permissions) override {
        return Real().SetPermissions(handle, permissions);
    }
    int Describe(int handle, FileInfo* info) override { return Real().Describe(handle, info); }
    int DescribePath(const std::string& path, bool followLinks, FileInfo* info) override {
        return Real().DescribePath(path, followLinks, info);
    }
    int List(const std::string& folder, std::vector<std::string>* names) override {
        return Real().List(folder, names);
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Real().Rename(from, to);
    }
    int Remove(const std::string& path) override { return Real().Remove(path); }
    int MakeFolder(const std::string& path, uint32_t permissions) override {
        return Real().MakeFolder(path, permissions);
    }

  protected:
    static IFileSystem& Real() { return RealFileSystem(); }
};

}  // namespace platform
