// The data folder check (see data_folder_check.h).
#include "apps/pathmere/data_folder_check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/child_process.h"
#include "platform/file_system.h"

bool DataFolderWritable(const std::string& folder, std::string* reason) {
    if (folder.empty()) {
        *reason = "the module has no data folder";
        return false;
    }
    std::error_code ec;
    auto status = std::filesystem::symlink_status(folder, ec);
    if (ec || !std::filesystem::exists(status)) {
        *reason = "the data folder " + folder + " does not exist and could not be made";
        return false;
    }
    const std::string problem =
        platform::CheckOwnFolder(folder, platform::FolderPrivacy::kNoOtherWriters);
    if (!problem.empty()) {
        *reason = "the data folder " + folder + " " + problem;
        return false;
    }
    // Try what the store will do: create a file in the folder, as the store
    // opens its files (no link followed, nothing truncated, mode 0600).
    std::string probe =
        folder + "/.pathmere-write-check-" + std::to_string(platform::CurrentProcessId());
    platform::CFile file;
    if (const int error = platform::OpenPrivateFile(probe, &file); error != 0) {
        *reason = "the data folder " + folder + " is not writable: " + platform::ErrorText(error);
        return false;
    }
    file.Close();
    platform::FileSystem().Remove(probe);
    return true;
}
