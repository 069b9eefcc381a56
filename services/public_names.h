// What a program that hosts the module needs to know of it besides its
// exports (host/host_exports.h) and the browser interfaces it implements
// (browser/browser_interfaces.h, browser/band_interfaces.h): the class and
// interface identifiers, the private messages of the toolbar window, the
// class names it finds the module's windows by, and which bytes the search
// takes as word characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/window_types.h"
#include "services/identifiers.h"

// Private messages of the toolbar window: the three commands.
constexpr UINT kMessageNextPage = 0x800;
constexpr UINT kMessageForgetAndNextPage = 0x801;
constexpr UINT kMessageStatusPage = 0x802;

// The window class of the toolbar's edit box (a superclass of "EDIT").
constexpr char kSearchEditClassName[] = "EDITTROVE";

// The bytes (in the module's 8-bit code page) that the search takes as word
// characters: '.', ',', the ASCII letters, the apostrophe, 0x80..0xA2 and
// '_'; digits are not. A text without any of them names no word to search
// for. The letter table of the dictionary gives these bytes its codes.
constexpr bool IsSearchWordByte(uint8_t b) {
    return b == '.' || b == ',' || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '\'' ||
           (b >= 0x80 && b <= 0xA2) || b == '_';
}

// The longest page address the store keeps whole, in bytes of the module's
// 8-bit code page (a page-name file gives back no more). A page with a longer
// address is refused, never stored cut.
constexpr size_t kLongestPageAddress = 3999;

// The numbers the two cache settings take, and the one message that refuses
// any other, whether it comes from the command line or the status page.
struct CacheSettingRange {
    const char* name;
    int64_t low;
    int64_t high;
    constexpr bool Holds(int64_t number) const { return number >= low && number <= high; }
};
constexpr CacheSettingRange kCacheDaysRange{"cache days", 0, INT32_MAX / 86400};
constexpr CacheSettingRange kCacheTermsRange{"cache terms", 0, INT32_MAX};

// "cache days must be a whole number from 0 to 24855 (got -1)".
inline std::string CacheSettingRefusal(const CacheSettingRange& range, const std::string& given) {
    return std::string(range.name) + " must be a whole number from " + std::to_string(range.low) +
           " to " + std::to_string(range.high) + " (got " + given + ")";
}
