// CEntryStream: a store entry as a byte stream.
//  - write mode (mode contains "w"): collects bytes in memory (first buffer
//    10000 bytes; grows to position + bytes + 1000) and stores them as the
//    entry at Close(), taking the store mutex only for that write.
//  - read mode: opens the key's bucket (taking the store mutex until Close()
//    or destruction) and reads the entry's data sequentially from the file.
// Destroying a write stream without Close() stores nothing.
//
// This implementation also: reads in read mode stop at the entry's end (only
// whole items inside the entry are read); a write stream whose Write failed
// (no memory, or a size that would pass 4 GiB) stores nothing at Close(), so
// that a cut-off entry never replaces a whole one.
// A stream belongs to one thread.
#pragma once

#include <memory>

#include "dictionary/blob_stream.h"

class CStoreBucket;
struct StoreKeyRecord;

class CEntryStream : public CBlobStream {
  public:
    CEntryStream(CBodyStore& store, const std::string& key, const char* mode);
    ~CEntryStream() override;

    bool AtEnd() override;
    uint32_t Read(void* buffer, uint32_t itemSize, uint32_t itemCount) override;
    uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t itemCount) override;
    void Close();

    uint32_t Capacity() const { return m_length; }

  protected:
    // Write mode: the bytes collected so far (a page record saves from them).
    const uint8_t* Buffer() const { return m_buffer; }
    void RewindWrite() { m_position = 0; }
    void SetName(const std::string& name) { m_name = name; }

  private:
    StoreKeyRecord* m_keyRecord = nullptr;
    std::unique_ptr<CStoreBucket> m_bucket;
    uint32_t m_entrySize = 0;
    bool m_writeFailed = false;
};
