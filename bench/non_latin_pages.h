// Pages in Russian, Greek, Chinese, Japanese and Arabic for the benchmarks,
// made at run time from the translated messages installed on this machine
// (the gettext catalogs under /usr/share/locale/<language>/LC_MESSAGES): each
// page holds consecutive messages of one language as headings, paragraphs
// and list items, about kPageUnits UTF-16 units of body HTML. Empty when no
// catalog is found.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text_codec.h"

namespace bench_non_latin {

constexpr size_t kPagesPerLanguage = 8;
constexpr size_t kPageUnits = 32 * 1024;

inline uint32_t ReadU32(const std::string& bytes, size_t at) {
    if (at + 4 > bytes.size()) return 0;
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);  // catalogs written on little-endian machines
    return v;
}

// The translated texts of one compiled catalog (plural forms apart), without
// the header entry; empty for a file that is not a little-endian catalog.
inline std::vector<std::string> CatalogTexts(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::vector<std::string> texts;
    if (ReadU32(bytes, 0) != 0x950412DEu) return texts;
    const uint32_t count = ReadU32(bytes, 8);
    const uint32_t table = ReadU32(bytes, 16);
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t length = ReadU32(bytes, table + 8 * size_t{i});
        const uint32_t offset = ReadU32(bytes, table + 8 * size_t{i} + 4);
        if (size_t{offset} + length > bytes.size()) break;
        std::string text = bytes.substr(offset, length);
        for (char& c : text)
            if (c == '\0' || c == '<' || c == '>' || c == '&' || c == '\n') c = ' ';
        texts.push_back(std::move(text));
    }
    return texts;
}

// The pages of one language, from its catalogs in name order.
inline void AddLanguagePages(const std::string& language, std::vector<std::u16string>& pages) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path("/usr/share/locale") / language / "LC_MESSAGES";
    std::vector<fs::path> catalogs;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".mo") catalogs.push_back(it->path());
    std::sort(catalogs.begin(), catalogs.end());

    std::u16string page;
    size_t made = 0, item = 0;
    for (const fs::path& catalog : catalogs) {
        for (const std::string& text : CatalogTexts(catalog)) {
            static const char* const kFrames[][2] = {{"<h2 class=\"title\">", "</h2>\n"},
                                                     {"<p>", "</p>\n"},
                                                     {"<p>", "</p>\n"},
                                                     {"<ul><li>", "</li></ul>\n"},
                                                     {"<p><a href=\"#x\">", "</a></p>\n"}};
            const auto& frame = kFrames[item++ % std::size(kFrames)];
            page += Utf8ToUtf16(std::string(frame[0]) + text + frame[1]);
            if (page.size() < kPageUnits) continue;
            pages.push_back(u"<body>\n" + page + u"</body>");
            page.clear();
            if (++made == kPagesPerLanguage) return;
        }
    }
}

inline std::vector<std::u16string> Pages() {
    std::vector<std::u16string> pages;
    for (const char* language : {"ru", "el", "zh_CN", "ja", "ar"})
        AddLanguagePages(language, pages);
    return pages;
}

}  // namespace bench_non_latin
