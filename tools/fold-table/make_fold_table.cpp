// Writes extension/fold-table.js from the word fold's own table and
// predicates (platform/code_page_fold.h, platform/word_fold.h), so that the
// marks on a page fold its text as the index folds it. Usage:
//   make_fold_table            the script, on standard output
//   make_fold_table FILE       exit 0 when FILE holds exactly that script,
//                              1 (and a message) when it does not
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page_fold.h"
#include "platform/word_fold.h"

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;

// A JavaScript string literal of 8-bit folded text (bytes beyond ASCII are
// the code page's own non-word characters, written as \xNN).
std::string Literal(std::string_view text) {
    std::string out = "'";
    for (unsigned char b : text) {
        if (b == '\'' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out + "'";
}

std::string Hex(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(c));
    return hex;
}

// The ranges [first, last] of the characters for which holds(c) is true.
template <class Predicate>
std::string Ranges(Predicate holds) {
    std::string out = "[";
    for (char32_t c = 0x80; c <= kLastCharacter; ++c) {
        if (!holds(c)) continue;
        const char32_t first = c;
        while (c < kLastCharacter && holds(c + 1)) ++c;
        out += "[" + Hex(first) + ", " + Hex(c) + "], ";
    }
    if (out.size() > 1) out.resize(out.size() - 2);
    return out + "]";
}

std::string Script() {
    std::string out =
        "// Made by tools/fold-table/make_fold_table from the word fold's own table\n"
        "// and predicates (platform/code_page_fold.h, platform/word_fold.h); do not\n"
        "// edit. tests/extension/fold_table.test.mjs fails when it differs.\n"
        "'use strict';\n\n"
        "const kWordFold = {\n"
        "  // Each character of the table and its fold ('' for one that vanishes).\n"
        "  table: [\n";
    for (char32_t c = 0x80; c <= kLastCharacter; ++c) {
        const std::optional<std::string_view> folded = FoldTableCharacter(c);
        if (folded) out += "    [" + Hex(c) + ", " + Literal(*folded) + "],\n";
    }
    out += "  ],\n";
    out +=
        "  // Combining marks and variation selectors: they belong to the character\n"
        "  // before them.\n";
    out += "  combining: " + Ranges(IsFoldCombiningMark) + ",\n";
    out += "  // Han ideographs: each is transliterated on its own, set apart by blanks.\n";
    out += "  han: " + Ranges(IsHanIdeograph) + ",\n";
    out += "  // Fullwidth ASCII: the character less 0xFEE0.\n";
    out += "  fullwidth: " + Ranges(IsFullwidthAscii) + ",\n";
    out += "};\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string script = Script();
    if (argc < 2) {
        std::fwrite(script.data(), 1, script.size(), stdout);
        return 0;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (kept == script) return 0;
    std::fprintf(stderr,
                 "%s does not match the word fold; write it again with make_fold_table > %s\n",
                 argv[1], argv[1]);
    return 1;
}
