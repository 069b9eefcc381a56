// CBlobStream: the byte stream of fixed-size items through which every store
// entry is read and written (dictionary records, the search-term record).
// The dictionary reads and writes its records through it; the store gives the
// concrete forms: CMemoryBlobReader (store/memory_blob_reader.h) and
// CEntryStream (store/entry_stream.h). Not copyable; used by one thread.
#pragma once

#include <cstdint>
#include <string>

class CBodyStore;

class CBlobStream {
  public:
    CBlobStream(std::string name, std::string mode, CBodyStore* store)
        : m_name(std::move(name)), m_mode(std::move(mode)), m_store(store) {}
    CBlobStream(const CBlobStream&) = delete;
    CBlobStream& operator=(const CBlobStream&) = delete;

    virtual bool AtEnd() { return m_position >= m_length; }
    // Returns the number of items read / written. The base does nothing and
    // returns 1.
    virtual uint32_t Read(void* buffer, uint32_t itemSize, uint32_t itemCount) { return 1; }
    virtual uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t itemCount) { return 1; }
    // A view of the bytes not read yet, without consuming them: true with
    // *data / *size set when the stream holds them in memory (valid until the
    // next call that moves or frees the stream); false when the stream has no
    // such view (read it item by item then). The base has none.
    virtual bool RemainingBytes(const uint8_t** data, uint32_t* size) { return false; }
    // Moves past n bytes of the view, as a read of them would; false (and no
    // move) when fewer than n remain or there is no view.
    virtual bool Skip(uint32_t n) { return false; }
    virtual ~CBlobStream() = default;

    bool IsWriteMode() const { return m_mode.find('w') != std::string::npos; }
    const std::string& Name() const { return m_name; }
    uint32_t Position() const { return m_position; }

  protected:
    std::string m_name;
    std::string m_mode;
    CBodyStore* m_store = nullptr;
    uint8_t* m_buffer = nullptr;
    uint32_t m_position = 0;
    uint32_t m_length = 0;
};
