// Reading the next saved pages of an import on a thread of their own while
// the pages before them are captured and indexed. Reading a page (the HTML5
// parse) is about half of an import's processor time; done beside the
// indexing, it no longer waits for it. The pages come out in the order of the
// files, each with its outcome, so that what the import stores and says is
// the same as reading them one after another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/common/host_browser.h"

// One file of the import, read.
struct ReadPage {
    std::string file;  // the path as the import plan holds it
    bool ok = false;
    size_t bytes = 0;      // the file's size, when read
    std::string reason;    // why not, when !ok
    bool notPage = false;  // no HTML page (neither by name nor by its first bytes)
    bool cut = false;      // only its first kMaxPageBodyBytes were read
    LoadedPage page;
};

class CPageReadAhead {
  public:
    // read(file, &page) fills page (ok, bytes, reason, page) for one file.
    using Reader = std::function<void(const std::string&, ReadPage*)>;

    // Starts reading files in order, at most ahead pages before the one the
    // caller takes. A file of at least aloneFrom bytes is read alone: only
    // once every page before it has been taken and the caller waits for it,
    // so that the memory of its parse never meets theirs.
    CPageReadAhead(std::vector<std::string> files, Reader read, size_t ahead,
                   uint64_t aloneFrom = UINT64_MAX);
    ~CPageReadAhead();
    CPageReadAhead(const CPageReadAhead&) = delete;
    CPageReadAhead& operator=(const CPageReadAhead&) = delete;

    // The next file's page, in order; false after the last.
    bool Next(ReadPage* page);
    // Whether the page Next gives next is still to be read alone: a caller
    // that wants nothing else in memory during its parse finishes the pages
    // before it first.
    bool NextReadAlone();

  private:
    void Run();
    bool IsLarge(const std::string& file) const;

    const std::vector<std::string> m_files;
    const Reader m_read;
    const size_t m_ahead;
    const uint64_t m_aloneFrom;
    // Guards the members below. Order (docs/locking.md): a leaf of the
    // command line, taken with no other lock held; files are read unlocked.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<ReadPage> m_ready;
    size_t m_taken = 0;
    bool m_callerWaits = false;  // in Next, for a page not read yet
    bool m_stopping = false;
    std::thread m_thread;
};
