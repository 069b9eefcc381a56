// Native-messaging frames (see native_frames.h).
#include "apps/pathmere-host/native_frames.h"

#include <vector>

#include "apps/pathmere-host/page_body_cut.h"
#include "platform/le_coding.h"

namespace {

// Drained or cut frames are read at most this many bytes at a time, so a frame up to the 64 MiB
// cap never needs a buffer of its own size.
constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

bool CFrameReader::ReadExactly(char* buffer, size_t count) {
    return std::fread(buffer, 1, count, m_in) == count;
}

bool CFrameReader::Skip(size_t count) {
    std::vector<char> chunk(kPieceBytes);
    while (count > 0) {
        size_t part = count < chunk.size() ? count : chunk.size();
        if (!ReadExactly(chunk.data(), part)) return false;
        count -= part;
    }
    return true;
}

bool CFrameReader::ReadCut(size_t count, std::string* message) {
    CPageBodyCut cut;
    std::string().swap(*message);
    message->reserve(kMaxPageBodyBytes + kPieceBytes);
    std::vector<char> piece(kPieceBytes);
    while (count > 0) {
        const size_t part = count < piece.size() ? count : piece.size();
        if (!ReadExactly(piece.data(), part)) return false;
        // The cut keeps its state between pieces, so a piece boundary may fall inside an escape or
        // a UTF-8 sequence.
        cut.Feed(std::string_view(piece.data(), part), message);
        count -= part;
    }
    return true;
}

CFrameReader::Result CFrameReader::Read(std::string* message, size_t* announcedBytes) {
    if (m_waitForFrame && !m_waitForFrame(m_in)) return Result::kEnd;
    uint8_t header[4];
    if (!ReadExactly(reinterpret_cast<char*>(header), sizeof header)) return Result::kEnd;
    size_t length = le::DecodeFixed32(header);
    *announcedBytes = length;
    // A frame over the cap is drained rather than refused, so the next read starts at the next
    // header; kTooLarge is returned only when the whole frame could be drained.
    if (length > kMaxIncomingBytes) return Skip(length) ? Result::kTooLarge : Result::kEnd;
    if (length > kMaxPageBodyBytes)
        return ReadCut(length, message) ? Result::kMessage : Result::kEnd;
    message->resize(length);
    // A zero length gives an empty message without reading.
    if (length > 0 && !ReadExactly(message->data(), length)) return Result::kEnd;
    return Result::kMessage;
}

bool CFrameWriter::Write(std::string_view message) {
    if (message.size() > kMaxOutgoingBytes) return false;
    uint8_t header[4];
    le::EncodeFixed32(header, static_cast<uint32_t>(message.size()));
    // The size check and header are done before locking; the lock covers both writes and the
    // flush, so frames from different threads never interleave.
    std::lock_guard<std::mutex> hold(m_lock);
    bool ok = std::fwrite(header, 1, sizeof header, m_out) == sizeof header &&
              std::fwrite(message.data(), 1, message.size(), m_out) == message.size();
    // The flush runs even after a failed write; either failure gives false.
    return std::fflush(m_out) == 0 && ok;
}
