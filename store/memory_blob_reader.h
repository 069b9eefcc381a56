// CMemoryBlobReader: reads a malloc'ed byte block that it owns (as returned by
// CStoreBucket::ReadEntry and EntryCursor::ReadData) and frees it at
// destruction. Reads are all or nothing; the unread bytes can be parsed in
// place through RemainingBytes and Skip.
#pragma once

#include "dictionary/blob_stream.h"

class CMemoryBlobReader : public CBlobStream {
  public:
    // Takes ownership of data (may be null with length 0). The mode is unused.
    CMemoryBlobReader(uint8_t* data, uint32_t length, const char* mode = "r");
    ~CMemoryBlobReader() override;
    uint32_t Read(void* buffer, uint32_t itemSize, uint32_t itemCount) override;
    bool RemainingBytes(const uint8_t** data, uint32_t* size) override;
    bool Skip(uint32_t n) override;
};
