// Record bytes for the dictionary tests: building byte strings, reading a
// record from exactly the bytes given (a heap block of that size, so that a
// read past the end is caught by the sanitizers), random words for records
// and what the error log gained while a record was read.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/mask_code.h"
#include "services/error_log.h"

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Le32(uint32_t v) {
    return B({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
inline Bytes Le16(uint16_t v) { return B({v & 0xFF, v >> 8}); }

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Runs read over a view of exactly b's bytes; *left (if given) is told how
// many bytes the read did not consume.
template <typename Read>
bool ReadView(const Bytes& b, Read read, size_t* left = nullptr) {
    std::vector<uint8_t> exact(b);
    const uint8_t* begin = exact.data();
    const uint8_t* end = begin + exact.size();
    const uint8_t* p = begin;
    const bool ok = read(&p, end);
    if (left) *left = static_cast<size_t>(end - p);
    return ok;
}

// Damaged words records for the rounds of a random test: odd rounds flip one
// to four bytes of valid, even rounds make up to 63 bytes of mostly small
// values, most of them led by a plausible record header.
inline Bytes DamagedWordsRecord(std::mt19937& rng, const Bytes& valid, int round) {
    Bytes b;
    if (round % 2) {
        b = valid;
        for (int k = 0, flips = 1 + static_cast<int>(rng() % 4); k < flips; ++k)
            b[rng() % b.size()] = static_cast<uint8_t>(rng());
    } else {
        b.resize(rng() % 64);
        for (auto& x : b) x = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 3);
        if (b.size() > 5) b[0] = 1, b[1] = static_cast<uint8_t>(rng() % 5), b[2] = b[3] = b[4] = 0;
    }
    return b;
}

// Words of 1 to 7 letters drawn from alphabet.
inline std::vector<std::string> RandomWords(std::mt19937& rng, int count, const char* alphabet) {
    const std::string letters(alphabet);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        std::string w;
        for (int k = 0, len = 1 + static_cast<int>(rng() % 7); k < len; ++k)
            w.push_back(letters[rng() % letters.size()]);
        words.push_back(w);
    }
    return words;
}

// What the error log gained while fn ran.
template <typename Fn>
std::string Logged(Fn&& fn) {
    const size_t before = g_errorLog.Text().size();
    fn();
    return g_errorLog.Text().substr(before);
}
