// A page store of one bucket in a temporary folder, made once per fuzzing
// process, with a lock of its own, for the targets that need real files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "store/body_store.h"
#include "store/named_mutex.h"

class FuzzStore {
  public:
    static FuzzStore& Get() {
        static FuzzStore store;
        return store;
    }
    CBodyStore& Store() { return *m_store; }
    const std::string& Folder() const { return m_folder; }
    void WriteBucket(const uint8_t* data, size_t size) {
        WriteFile(m_store->BucketPath(0), data, size);
    }
    static void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) std::abort();
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

  private:
    FuzzStore() {
        char folder[] = "/tmp/pathmere-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        m_folder = folder;
        m_mutex = std::make_unique<CMclNamedMutex>(false, nullptr, nullptr);
        m_store = std::make_unique<CBodyStore>(m_folder, ".dds", 1);
        m_store->UseMutex(*m_mutex);
    }
    std::string m_folder;
    std::unique_ptr<CMclNamedMutex> m_mutex;
    std::unique_ptr<CBodyStore> m_store;
};
