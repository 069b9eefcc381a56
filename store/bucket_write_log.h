// CBucketWriteLog: what this process wrote to each bucket file, in order,
// and the states it saw the file in, so that what was read from a file
// before a write of this process can be used after it when the write did
// not touch its bytes. A capture rewrites one dictionary of a bucket; the
// bucket's other records stay as they were, and a search need not read
// them again.
//
// Per bucket path, a list of events at rising positions: a mark (the file
// found or left in a state: its stamp and the header's save counter), a
// write (a byte range this process is about to write) and a break (the file
// changed in a way this process did not write: another process, or a state
// it cannot account for). Bytes read at position p are still the file's at
// state s when after p there is no break and no write over them, and the
// last event is a mark of s. Another process's write always shows as a new
// state at the next load (the stamp's change time moves), which is a break.
//
// Used by buckets under the store mutex; its own lock makes it safe from
// any thread. Kept per path to the last kMaxEvents events; a position older
// than those is not vouched for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/file_system.h"

struct BucketState {
    platform::FileStamp stamp;
    uint16_t saveCounter = 0;
    bool operator==(const BucketState&) const = default;
};

class CBucketWriteLog {
  public:
    static constexpr size_t kMaxEvents = 1024;

    // A bucket loaded the file and found it in state. A state other than
    // the last marked one, with no write of this process since, is a break.
    // Returns the position after it.
    uint64_t Loaded(const std::string& path, const BucketState& state);
    // A bucket is about to write the file for the first time since it opened
    // it, and finds it with stamp: a stamp other than the last mark's, or
    // writes of another bucket not yet marked, is a break.
    void WillWrite(const std::string& path, const platform::FileStamp& stamp);
    // A write of size bytes at offset, before it is made.
    void Writes(const std::string& path, int64_t offset, int64_t size);
    // A bucket that wrote leaves the file in state.
    void Left(const std::string& path, const BucketState& state);

    // The position after the last event of path.
    uint64_t Position(const std::string& path) const;
    // The position just after the last mark of state, when the log still
    // holds one; bytes read in that state can be vouched for from there.
    bool PositionAfterMark(const std::string& path, const BucketState& state,
                           uint64_t* position) const;
    // Whether the size bytes at offset, read at position since, are the
    // file's bytes in state now. When they are and position is not null,
    // *position is the position after the last event (from which they are
    // vouched for again).
    bool Unchanged(const std::string& path, uint64_t since, const BucketState& now, int64_t offset,
                   int64_t size, uint64_t* position = nullptr) const;

    void Clear();

    struct Event {
        enum Kind : uint8_t { kMark, kWrite, kBreak } kind = kMark;
        BucketState state;   // of a mark
        int64_t offset = 0;  // of a write
        int64_t size = 0;
    };

  private:
    struct FileEvents {
        std::deque<Event> events;
        uint64_t first = 0;  // position of events.front()
        bool writesSinceMark = false;
        const Event* LastMark() const;
    };

    static void Append(FileEvents& file, const Event& event);

    mutable std::mutex m_lock;
    std::unordered_map<std::string, FileEvents> m_files;
};

// The log of this process's bucket files.
CBucketWriteLog& BucketWriteLog();
