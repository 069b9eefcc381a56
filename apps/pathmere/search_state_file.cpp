// The saved search state (see search_state_file.h).
#include "apps/pathmere/search_state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace {

constexpr const char* kFileName = "search-state";
// The cap passed to every read of the state file: 1 << 20, that is 1048576 bytes.
constexpr size_t kMaxFileBytes = 1 << 20;

// A hex digit's value, 0 to 15, in either case; -1 makes UnescapeStateValue reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string SearchStateFolder() {
    std::string base = EnvironmentValue("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only when set and absolute: a relative "state" falls back to
    // HomeFolder() + "/.local/state", and "/pathmere" is added to either.
    if (base.empty() || base[0] != '/') base = HomeFolder() + "/.local/state";
    return base + "/pathmere";
}

CSearchStateLock::CSearchStateLock() {
    std::string folder = SearchStateFolder();
    // When the folder cannot be made, m_lock stays null and Held() reports false.
    if (MakeFolders(folder, 0700) != 0) return;
    m_lock = std::make_unique<CFileLock>(folder + "/" + kFileName + ".lock");
}

// Backslashes are doubled so that the reader can tell "\\" from "\x"; every byte outside 0x20 to
// 0x7E, newline included, becomes \xHH. For example, "a\nb" becomes "a\x0Ab", which keeps each
// value on its key's single line.
std::string EscapeStateValue(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

// False for a trailing lone backslash, a backslash before any other character, or a "\x" without
// two hex digits after it. On false, *value may hold a part of the text.
bool UnescapeStateValue(const std::string& text, std::string* value) {
    value->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value->push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            value->push_back('\\');
            ++i;
            continue;
        }
        // The check i + 3 < size makes sure that both digits exist: "\x4" at the end of the text
        // is rejected.
        if (i + 3 < text.size() && text[i + 1] == 'x') {
            int hi = HexDigit(text[i + 2]), lo = HexDigit(text[i + 3]);
            if (hi < 0 || lo < 0) return false;
            value->push_back(static_cast<char>(hi * 16 + lo));
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

// Every escape and the position must parse, or the whole file is rejected, and *state changes only
// on success. Unknown keys are ignored, and a repeated key keeps its last value. Text, found and
// location default to empty.
bool LoadSearchState(const std::string& dataFolder, SavedSearch* state) {
    std::string text;
    if (ReadWholeFile(SearchStateFolder() + "/" + kFileName, &text, kMaxFileBytes) != 0)
        return false;
    SavedSearch loaded;
    bool hasFolder = false, hasPosition = false;
    // Line by line, the last one with or without its newline (no stream:
    // building one sets up a locale: a twentieth of the instructions of a
    // search on an empty store).
    for (size_t at = 0; at < text.size();) {
        size_t newline = text.find('\n', at);
        if (newline == std::string::npos) newline = text.size();
        const std::string line = text.substr(at, newline - at);
        at = newline + 1;
        // Skips blank lines and the "#" header that SaveSearchState writes.
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        // A line without a blank has the whole line as its key and an empty value.
        std::string raw = space == std::string::npos ? "" : line.substr(space + 1);
        std::string value;
        if (!UnescapeStateValue(raw, &value)) return false;
        if (key == "data-folder") {
            loaded.dataFolder = value;
            hasFolder = true;
        } else if (key == "text") {
            loaded.searchText = value;
        } else if (key == "position") {
            unsigned long bucket;
            long ordinal, mask, phase;
            char rest;
            // The trailing %c catches extra content: "3 7 -1 2" fills four fields and "3 7 -1 2 x"
            // fills five, so only the first passes.
            if (std::sscanf(value.c_str(), "%lu %ld %ld %ld %c", &bucket, &ordinal, &mask, &phase,
                            &rest) != 4)
                return false;
            loaded.bucketNumber = static_cast<uint32_t>(bucket);
            loaded.ordinal = static_cast<int32_t>(ordinal);
            loaded.maskNumber = static_cast<int32_t>(mask);
            loaded.phase = static_cast<int32_t>(phase);
            hasPosition = true;
        } else if (key == "found") {
            loaded.foundAddress = value;
        } else if (key == "location") {
            loaded.location = value;
        }
    }
    // A position saved for another data folder is not used.
    if (!hasFolder || !hasPosition || loaded.dataFolder != dataFolder) return false;
    *state = loaded;
    return true;
}

bool SaveSearchState(const SavedSearch& state, std::string* error) {
    std::string folder = SearchStateFolder();
    int result = MakeFolders(folder, 0700);
    if (result == 0) {
        // The keys are written in the order LoadSearchState expects, with values escaped and the
        // position as four decimal numbers on one line.
        std::string text =
            "# Pathmere: where 'pathmere next' goes on from. Safe to delete.\n"
            "data-folder " +
            EscapeStateValue(state.dataFolder) + "\n" + "text " +
            EscapeStateValue(state.searchText) + "\n" + "position " +
            std::to_string(state.bucketNumber) + " " + std::to_string(state.ordinal) + " " +
            std::to_string(state.maskNumber) + " " + std::to_string(state.phase) + "\n" + "found " +
            EscapeStateValue(state.foundAddress) + "\n" + "location " +
            EscapeStateValue(state.location) + "\n";
        std::string path = folder + "/" + kFileName;
        // A position that did not move is on disk already: a fruitless
        // search run again, or a run that found the page it found before.
        // Replacing the file would cost a new file, two syncs and a rename.
        std::string kept;
        // A failed read, such as a missing file, falls through to the write.
        if (ReadWholeFile(path, &kept, kMaxFileBytes) == 0 && kept == text) return true;
        result = ReplaceFileContents(path, path + ".new", text);
    }
    // The result is the error number from MakeFolders or ReplaceFileContents, which strerror turns
    // into the reason.
    if (result != 0) {
        *error = "cannot save the search position in " + folder + ": " + std::strerror(result);
        return false;
    }
    return true;
}

bool RemoveSearchState(const std::string& dataFolder, std::string* error) {
    const std::string path = SearchStateFolder() + "/" + kFileName;
    std::string text;
    // An unreadable or absent file means that nothing is kept, so it counts as removed.
    if (ReadWholeFile(path, &text, kMaxFileBytes) != 0) return true;  // none kept
    // Another data folder's state stays; this folder's goes, even damaged.
    SavedSearch saved;
    // A file that does not load for this folder is still removed when it holds this folder's exact
    // "data-folder" line after a newline. Save always writes that line after the header line, so a
    // damaged file of this folder goes and one of another folder stays.
    if (!LoadSearchState(dataFolder, &saved) &&
        text.find("\ndata-folder " + EscapeStateValue(dataFolder) + "\n") == std::string::npos)
        return true;
    int result = 0;
    // A file that is already gone (ENOENT) counts as removed.
    if (platform::RemoveFile(path, &result) || result == ENOENT) return true;
    *error = "cannot remove the saved search position " + path + ": " + std::strerror(result);
    return false;
}
