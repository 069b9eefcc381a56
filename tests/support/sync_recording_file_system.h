// A file system for the tests of what reaches the disk: it records, in
// order, every write and sync made on bucket files (names ending ".dds" or
// ".bds"), keeps each such file's bytes as of its last sync, and can give
// what a power loss at this moment could leave of each: those bytes, with
// the header writes made since on top (the worst a disk may do is keep a
// header and lose the bytes it names). Safe from any thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

class CSyncRecordingFileSystem final : public platform::CForwardingFileSystem {
  public:
    struct Event {
        std::string file;
        bool sync = false;
        int64_t offset = 0;  // of a write
        size_t size = 0;
        bool IsHeader() const { return !sync && offset == 0; }
    };
    using Images = std::map<std::string, std::string>;  // bytes by path

    // Starts from the bucket files in paths as they are now (on disk).
    explicit CSyncRecordingFileSystem(const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            if (std::ifstream(path).good()) m_synced[path] = ReadAll(path);
    }

    int Open(const std::string& path, platform::OpenMode mode, int* handle) override {
        const int error = Real().Open(path, mode, handle);
        std::lock_guard<std::mutex> lock(m_lock);
        if (error == 0 && IsBucketFile(path)) m_paths[*handle] = path;
        return error;
    }
    int Close(int handle) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_paths.erase(handle);
        }
        return Real().Close(handle);
    }
    int WriteAt(int handle, int64_t offset, const void* data, size_t size,
                size_t* written) override {
        const int error = Real().WriteAt(handle, offset, data, size, written);
        std::lock_guard<std::mutex> lock(m_lock);
        if (auto found = m_paths.find(handle); found != m_paths.end()) {
            m_events.push_back({found->second, false, offset, size});
            if (offset == 0)
                m_headersSince[found->second].assign(static_cast<const char*>(data), size);
        }
        return error;
    }
    int Sync(int handle) override {
        const int error = Real().Sync(handle);
        std::lock_guard<std::mutex> lock(m_lock);
        if (auto found = m_paths.find(handle); found != m_paths.end()) {
            m_events.push_back({found->second, true, 0, 0});
            if (error == 0) {
                m_synced[found->second] = ReadAll(found->second);
                m_headersSince.erase(found->second);
            }
        }
        return error;
    }

    std::vector<Event> Events() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

    // What a power loss now could leave of each bucket file seen.
    Images AfterPowerLoss() const {
        std::lock_guard<std::mutex> lock(m_lock);
        Images images = m_synced;
        for (const auto& [path, header] : m_headersSince) {
            std::string& bytes = images[path];
            if (bytes.size() < header.size()) bytes.resize(header.size(), '\0');
            bytes.replace(0, header.size(), header);
        }
        return images;
    }

    static void Restore(const Images& images) {
        for (const auto& [path, bytes] : images)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

  private:
    static bool IsBucketFile(const std::string& path) {
        auto endsWith = [&](const char* end) {
            const std::string tail(end);
            return path.size() >= tail.size() &&
                   path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
        };
        return endsWith(".dds") || endsWith(".bds");
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    mutable std::mutex m_lock;
    std::map<int, std::string> m_paths;  // open bucket files by handle
    std::vector<Event> m_events;
    std::map<std::string, std::string> m_synced;
    std::map<std::string, std::string> m_headersSince;
};
