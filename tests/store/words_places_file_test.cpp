// The places file of a words record: its name beside the bucket file, and
// its bytes read back only as written (a cut or changed file is refused).
#include "store/words_places_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every field is set to a distinct nonzero value, the times needing more than 32 bits, so that a
// field dropped or cut short when encoded fails the equality check.
WordsPlacesStamp SomeStamp() {
    WordsPlacesStamp stamp;
    stamp.file = {0x1122334455667788ull, 42, 123456, 1700000000123456789, 1700000000987654321};
    stamp.saveCounter = 65530;
    stamp.key = "17";
    stamp.offset = 34;
    stamp.size = 9000;
    return stamp;
}

WordsPlaces SomePlaces() {
    WordsPlaces places;
    places.blockCount = 40;
    places.arraysEnd = 8990;
    places.strideStart = {5, 300, 4000};
    return places;
}

// The name is the bucket path without its extension, then _w, the key and .places; a dot in a
// folder name is kept, as in with.dot.
TEST(WordsPlacesFile, IsNamedAfterTheBucketAndTheDictionary) {
    struct Case {
        const char* bucket;
        const char* key;
        const char* expected;
    } cases[] = {
        {"/data/data_256_17/3.dds", "12", "/data/data_256_17/3_w12.places"},
        {"/data/with.dot/3", "0", "/data/with.dot/3_w0.places"},
        {"3.dds", "7", "3_w7.places"},
        {"/data/3.dds", "u12", ""},  // a pages record
        {"/data/3.dds", "__SEARCHTERMS__", ""},
        {"/data/3.dds", "", ""},
        {"/data/3.dds", "../x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WordsPlacesPath(c.bucket, c.key), c.expected) << c.key;
}

TEST(WordsPlacesFile, ReadsBackWhatWasWrittenAndNothingElse) {
    const std::string bytes = EncodeWordsPlaces(SomeStamp(), SomePlaces());
    WordsPlacesStamp stamp;
    WordsPlaces places;
    ASSERT_TRUE(DecodeWordsPlaces(bytes, &stamp, &places));
    EXPECT_TRUE(stamp == SomeStamp());
    EXPECT_TRUE(places == SomePlaces());
    // Every shorter prefix, down to zero bytes, and one extra byte are refused, so the decoder
    // expects the exact length.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeWordsPlaces(bytes.substr(0, length), &stamp, &places)) << length;
    EXPECT_FALSE(DecodeWordsPlaces(bytes + '\0', &stamp, &places)) << "a byte too many";
    // Flipping the lowest or highest bit of any single byte is refused, so no byte of the encoding
    // goes unchecked.
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (const uint8_t flip : {0x01, 0x80}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            EXPECT_FALSE(DecodeWordsPlaces(changed, &stamp, &places)) << "byte " << at;
        }
    }
}

}  // namespace
