// The native-messaging framing between the browser and pathmere-host: every
// message is a 32-bit length in the machine's byte order (little-endian on
// the machines Pathmere runs on) followed by that many bytes of UTF-8 JSON.
// The browser sends at most 64 MiB to the host; the host sends at most 1 MB
// to the browser, which drops a larger message silently. A frame larger than
// the most of a page's body that Pathmere keeps is read in small pieces
// through CPageBodyCut (page_body_cut.h): the reader holds the message with
// its body cut, never the whole frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

constexpr size_t kMaxIncomingBytes = 64u * 1024 * 1024;
constexpr size_t kMaxOutgoingBytes = 1024 * 1024;

// Reads frames from a stream. Not thread-safe; one reader per stream.
class CFrameReader {
  public:
    // waitForFrame, when given, is called before each frame is read; false
    // ends the reading as the end of the stream does.
    explicit CFrameReader(std::FILE* in, bool (*waitForFrame)(std::FILE*) = nullptr)
        : m_in(in), m_waitForFrame(waitForFrame) {}

    enum class Result {
        kMessage,   // *message holds the frame's bytes (a large page's body cut)
        kTooLarge,  // the frame was over the cap; its bytes were read and dropped
        kEnd,       // the stream ended (between frames or inside one)
    };
    Result Read(std::string* message, size_t* announcedBytes);

  private:
    bool ReadExactly(char* buffer, size_t count);
    bool Skip(size_t count);
    bool ReadCut(size_t count, std::string* message);

    std::FILE* m_in;
    bool (*m_waitForFrame)(std::FILE*);
};

// Writes frames to a stream. Safe for concurrent use: each frame is written
// whole under a lock.
class CFrameWriter {
  public:
    explicit CFrameWriter(std::FILE* out) : m_out(out) {}

    // False when the message is over the outgoing cap (nothing is written)
    // or the stream failed.
    bool Write(std::string_view message);

  private:
    // Keeps each frame whole when several threads answer. Order
    // (docs/locking.md): a leaf, held only while one frame is written.
    std::mutex m_lock;
    std::FILE* m_out;
};
