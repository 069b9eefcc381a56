// The toolbar's search state kept between runs of "pathmere next" and
// "pathmere forget", per user: the search text, the search position, the
// address found last and the address the browser was left at, for one data
// folder. Kept in $XDG_STATE_HOME/pathmere/search-state (default
// ~/.local/state/pathmere), a small text file replaced whole, so a run that
// stops half-way leaves the old state or the new one. CSearchStateLock
// serialises the runs that use it. Used on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/atomic_file.h"

struct SavedSearch {
    std::string dataFolder;     // the data folder the position belongs to
    std::string searchText;     // 8-bit, as the toolbar holds it
    uint32_t bucketNumber = 0;  // the search position
    int32_t ordinal = 0;
    int32_t maskNumber = 0;
    int32_t phase = 2;
    std::string foundAddress;  // 8-bit, as the toolbar holds it
    std::string location;      // UTF-8: where the browser was left
};

// The file's folder, made on demand with mode 0700.
std::string SearchStateFolder();

// Holds the state file's lock from construction to destruction.
class CSearchStateLock {
  public:
    CSearchStateLock();
    bool Held() const { return m_lock && m_lock->Held(); }

  private:
    std::unique_ptr<CFileLock> m_lock;
};

// The saved state for dataFolder. False when there is none, it belongs to
// another data folder, or the file is damaged (then a fresh search starts).
bool LoadSearchState(const std::string& dataFolder, SavedSearch* state);
// Replaces the file, unless it holds that very state already (then nothing
// is written). False with a one-line reason.
bool SaveSearchState(const SavedSearch& state, std::string* error);
// Removes the saved state (its search text, position and the addresses)
// unless it belongs to another data folder. True when none is left for
// dataFolder; false with a one-line reason.
bool RemoveSearchState(const std::string& dataFolder, std::string* error);

// The file's escaping of a value: printable ASCII as is, "\\" for a
// backslash, "\xHH" for every other byte. Public for its round trip.
std::string EscapeStateValue(const std::string& value);
bool UnescapeStateValue(const std::string& text, std::string* value);
