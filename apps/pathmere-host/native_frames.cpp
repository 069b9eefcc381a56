// Native-messaging frames (see native_frames.h).
#include "apps/pathmere-host/native_frames.h"

#include <vector>

#include "platform/le_coding.h"

bool CFrameReader::ReadExactly(char* buffer, size_t count) {
    return std::fread(buffer, 1, count, m_in) == count;
}

bool CFrameReader::Skip(size_t count) {
    std::vector<char> chunk(64 * 1024);
    while (count > 0) {
        size_t part = count < chunk.size() ? count : chunk.size();
        if (!ReadExactly(chunk.data(), part)) return false;
        count -= part;
    }
    return true;
}

CFrameReader::Result CFrameReader::Read(std::string* message, size_t* announcedBytes) {
    uint8_t header[4];
    if (!ReadExactly(reinterpret_cast<char*>(header), sizeof header)) return Result::kEnd;
    size_t length = le::DecodeFixed32(header);
    *announcedBytes = length;
    if (length > kMaxIncomingBytes) return Skip(length) ? Result::kTooLarge : Result::kEnd;
    message->resize(length);
    if (length > 0 && !ReadExactly(message->data(), length)) return Result::kEnd;
    return Result::kMessage;
}

bool CFrameWriter::Write(std::string_view message) {
    if (message.size() > kMaxOutgoingBytes) return false;
    uint8_t header[4];
    le::EncodeFixed32(header, static_cast<uint32_t>(message.size()));
    std::lock_guard<std::mutex> hold(m_lock);
    bool ok = std::fwrite(header, 1, sizeof header, m_out) == sizeof header &&
              std::fwrite(message.data(), 1, message.size(), m_out) == message.size();
    return std::fflush(m_out) == 0 && ok;
}
