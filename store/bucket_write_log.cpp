// What this process wrote to its bucket files (see bucket_write_log.h).
#include "store/bucket_write_log.h"

// Walks from the newest event back and returns the nearest mark, unless a break comes first; then,
// as for an empty list, it returns null, so no state is vouched for.
const CBucketWriteLog::Event* CBucketWriteLog::FileEvents::LastMark() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->kind == Event::kMark) return &*it;
        if (it->kind == Event::kBreak) return nullptr;
    }
    return nullptr;
}

namespace {

CBucketWriteLog::Event Mark(const BucketState& state) {
    CBucketWriteLog::Event event;
    event.kind = CBucketWriteLog::Event::kMark;
    event.state = state;
    return event;
}

CBucketWriteLog::Event Break() {
    CBucketWriteLog::Event event;
    event.kind = CBucketWriteLog::Event::kBreak;
    return event;
}

}  // namespace

// A write sets writesSinceMark and a mark clears it; a break leaves it as it was. Trimming from
// the front advances first, so kept events keep their positions: at 1024 events with first 0, a
// push pops one, first becomes 1 and the end stays 1025.
void CBucketWriteLog::Append(FileEvents& file, const Event& event) {
    file.events.push_back(event);
    if (event.kind == Event::kWrite) file.writesSinceMark = true;
    if (event.kind == Event::kMark) file.writesSinceMark = false;
    while (file.events.size() > kMaxEvents) {
        file.events.pop_front();
        ++file.first;
    }
}

uint64_t CBucketWriteLog::Loaded(const std::string& path, const BucketState& state) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Creates the path's entry on first use, so a first load appends only a mark, with no break.
    FileEvents& file = m_files[path];
    const Event* last = file.LastMark();
    // Nothing is appended when the last mark equals state and no write is pending; the returned
    // position is then the current end.
    if (file.writesSinceMark || !last || !(last->state == state)) {
        // This process's unmarked writes are its own; any other change is not.
        if (!file.writesSinceMark && !file.events.empty()) Append(file, Break());
        Append(file, Mark(state));
    }
    return file.first + file.events.size();
}

void CBucketWriteLog::WillWrite(const std::string& path, const platform::FileStamp& stamp) {
    std::lock_guard<std::mutex> guard(m_lock);
    FileEvents& file = m_files[path];
    const Event* last = file.LastMark();
    // Only the stamp is compared, not the save counter.
    if (file.writesSinceMark || !last || !(last->state.stamp == stamp)) Append(file, Break());
}

// Recorded before the bytes change, so Unchanged refuses overlapping reads from then on.
void CBucketWriteLog::Writes(const std::string& path, int64_t offset, int64_t size) {
    std::lock_guard<std::mutex> guard(m_lock);
    Event event;
    event.kind = Event::kWrite;
    event.offset = offset;
    event.size = size;
    Append(m_files[path], event);
}

// Appends a mark even when the state equals the last one.
void CBucketWriteLog::Left(const std::string& path, const BucketState& state) {
    std::lock_guard<std::mutex> guard(m_lock);
    Append(m_files[path], Mark(state));
}

uint64_t CBucketWriteLog::Position(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_files.find(path);
    // An unknown path gives 0.
    return it == m_files.end() ? 0 : it->second.first + it->second.events.size();
}

bool CBucketWriteLog::PositionAfterMark(const std::string& path, const BucketState& state,
                                        uint64_t* position) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_files.find(path);
    if (it == m_files.end()) return false;
    const FileEvents& file = it->second;
    // Newest to oldest, so the latest mark of state wins: with first 10 and the mark at index 3,
    // *position is 14. A mark already trimmed gives false.
    for (size_t at = file.events.size(); at-- > 0;) {
        const Event& event = file.events[at];
        if (event.kind == Event::kMark && event.state == state) {
            *position = file.first + at + 1;
            return true;
        }
    }
    return false;
}

bool CBucketWriteLog::Unchanged(const std::string& path, uint64_t since, const BucketState& now,
                                int64_t offset, int64_t size, uint64_t* position) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_files.find(path);
    if (it == m_files.end()) return false;
    const FileEvents& file = it->second;
    const uint64_t end = file.first + file.events.size();
    // A since below first was trimmed; one past the end is not a position of this log; pending
    // writes mean the file is mid-change.
    if (since < file.first || since > end || file.writesSinceMark) return false;
    for (uint64_t at = since; at < end; ++at) {
        const Event& event = file.events[at - file.first];
        if (event.kind == Event::kBreak) return false;
        // Ranges are half-open: a read of 50 bytes at 100 and a write of 10 bytes at 150 do not
        // overlap, since 150 < 150 fails.
        if (event.kind == Event::kWrite && event.offset < offset + size &&
            offset < event.offset + event.size)
            return false;
    }
    // LastMark is null when a break follows the last mark.
    const Event* last = file.LastMark();
    if (!last || !(last->state == now)) return false;
    if (position) *position = end;
    return true;
}

// Every path starts again with first 0 and no events.
void CBucketWriteLog::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_files.clear();
}

CBucketWriteLog& BucketWriteLog() {
    // Process-wide. Its lock (m_lock) guards the events. Order
    // (docs/locking.md): a leaf, taken by a bucket under the store mutex or
    // by the words cache under its own lock; nothing is taken under it.
    static CBucketWriteLog log;
    return log;
}
