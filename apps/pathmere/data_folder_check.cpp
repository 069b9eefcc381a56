// The data folder check (see data_folder_check.h).
#include "apps/pathmere/data_folder_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/child_process.h"

bool DataFolderWritable(const std::string& folder, std::string* reason) {
    if (folder.empty()) {
        *reason = "the module has no data folder";
        return false;
    }
    std::error_code ec;
    auto status = std::filesystem::status(folder, ec);
    if (ec || !std::filesystem::exists(status)) {
        *reason = "the data folder " + folder + " does not exist and could not be made";
        return false;
    }
    if (!std::filesystem::is_directory(status)) {
        *reason = "the data folder " + folder + " is not a folder";
        return false;
    }
    // Try what the store will do: create a file in the folder.
    std::string probe =
        folder + "/.pathmere-write-check-" + std::to_string(platform::CurrentProcessId());
    errno = 0;
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        *reason = "the data folder " + folder + " is not writable: " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}
