// CBlobStream: a byte stream of fixed-size items over a store entry; its one
// concrete form is CEntryStream (entry_stream.h), through which the
// search-term record is read and written. Not copyable; used by one thread.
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
    // Returns the number of whole items read / written.
    virtual uint32_t Read(void* buffer, uint32_t itemSize, uint32_t itemCount) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t itemCount) = 0;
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
