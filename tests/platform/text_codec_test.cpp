// The text boundary: Windows-1252 both ways, UTF-8 <-> UTF-16, BSTR helpers.
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/bstr_text.h"
#include "platform/code_page.h"

namespace {

// Units builds a string from explicit code units, so a case can hold lone surrogates or an
// embedded zero, which a u"" literal cannot express or would cut short.
std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

// BstrFromUtf8 decodes into a BSTR as long as the text needs (fewer units than
// bytes, for all but ASCII), its length and closing zero in their places.
void ExpectBstrFromUtf8(const std::string& utf8, const std::u16string& expected) {
    // CBstr takes ownership of the returned BSTR and frees it when the helper returns.
    CBstr text(BstrFromUtf8(utf8));
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_EQ(text.View(), expected);
    // Reading the unit at expected.size() checks that the closing zero sits right after the
    // decoded length, so the BSTR's length and its terminator agree.
    EXPECT_EQ(text.Get()[expected.size()], u'\0');
}

}  // namespace

// The characters of bytes 0x80..0x9F, written independently of the table as
// UTF-8 text: catches a wrong or shifted entry.
TEST(CodePage, HighControlBytesFollowWindows1252) {
    // The expectation is built by the UTF-8 decoder, not by AnsiToUtf16Unit, so a wrong table
    // entry cannot hide by matching itself.
    const std::u16string expected = Utf8ToUtf16(
        "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D"
        "\u008F"
        "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E"
        "\u0178");
    // One unit per byte 0x80..0x9F; checking the size first stops the loop from comparing against
    // shifted indices if a literal gained or lost a character.
    ASSERT_EQ(expected.size(), 32u);
    for (int b = 0x80; b <= 0x9F; ++b) {
        char16_t unit = expected[b - 0x80];
        EXPECT_EQ(AnsiToUtf16Unit(static_cast<uint8_t>(b)), unit) << "byte " << b;
        // The reverse lookup must give back the same byte for each of these 32 units.
        EXPECT_EQ(Utf16UnitToAnsi(unit), b) << "unit " << static_cast<int>(unit);
    }
}

TEST(CodePage, EveryByteRoundTripsAndOnlyThose256UnitsAreRepresentable) {
    for (int b = 0; b < 256; ++b) {
        char16_t unit = AnsiToUtf16Unit(static_cast<uint8_t>(b));
        // Outside 0x80..0x9F each byte's unit equals the byte value; the bytes inside that range
        // are covered by the previous test.
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(unit, b);
        }
        // Every byte round-trips, so the 256 byte images are distinct units.
        EXPECT_EQ(Utf16UnitToAnsi(unit), b);
    }
    // Each unit maps to a byte whose character is that unit, or to "?".
    int representable = 0;
    // u is uint32_t because a char16_t counter would wrap at 0xFFFF and never end the loop; all
    // 65536 units are tried, surrogates included.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        uint8_t b = Utf16UnitToAnsi(static_cast<char16_t>(u));
        if (AnsiToUtf16Unit(b) == u)
            ++representable;
        else
            EXPECT_EQ(b, '?') << "unit " << u;
    }
    // Because the 256 byte images are distinct, exactly 256 units pass the round trip; any other
    // count means some unit maps to a byte that stands for a different character.
    EXPECT_EQ(representable, 256);
}

TEST(CodePage, UnrepresentableCharactersBecomeOneQuestionMarkEach) {
    struct Case {
        const char* name;
        std::u16string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"C1 control that 0x80 does not stand for", Units({0x0080, 'a'}), "?a"},
        {"C1 controls kept by the table", Units({0x0081, 0x008D, 0x008F, 0x0090, 0x009D}),
         "\x81\x8D\x8F\x90\x9D"},
        {"no best fit for accented letters outside Latin-1", Units({0x0100, 0x0107}), "??"},
        {"CJK", u"\u65E5\u672C", "??"},
        {"surrogate pair is one character", u"a\U0001F600b", "a?b"},
        {"lone high surrogate", Units({'a', 0xD83D, 'b'}), "a?b"},
        {"lone low surrogate", Units({0xDE00, 'b'}), "?b"},
        {"high surrogate at the end", Units({'a', 0xD83D}), "a?"},
        {"two high surrogates then low", Units({0xD83D, 0xD83D, 0xDE00}), "??"},
        {"Latin-1 stays", u"caf\u00E9 \u00A0\u00FF", "caf\xE9 \xA0\xFF"},
        {"embedded zero is kept", Units({'a', 0, 'b'}), std::string("a\0b", 3)},
    };
    // The std::u16string overload returns a std::string, so the embedded zero case keeps all three
    // bytes.
    for (const auto& c : cases) EXPECT_EQ(Utf16ToAnsi(c.in), c.out) << c.name;
}

TEST(CodePage, BufferRuleIsEnoughAndSmallBuffersAreNeverOverrun) {
    // Mixes one-byte characters, a surrogate pair (two units, one "?") and a character the table
    // has, so the output has fewer bytes than the input has units.
    const std::u16string text = u"h\u00E9llo \U0001F600 w\u20ACrld";
    const std::string whole = Utf16ToAnsi(text);
    // Every capacity from 0 up to AnsiBufferBytes for this many units is tried, so each truncation
    // point is checked.
    for (size_t capacity = 0; capacity <= AnsiBufferBytes(text.size()); ++capacity) {
        // Eight '#' guard bytes past the capacity reveal any write beyond it.
        std::vector<char> out(capacity + 8, '#');
        size_t n = Utf16ToAnsi(text.data(), text.size(), out.data(), capacity);
        // With no room, nothing is written, not even a terminator.
        if (capacity == 0) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(out[0], '#');
            continue;
        }
        // One byte is always kept for the terminator, so the returned count stays below the
        // capacity and excludes the zero.
        ASSERT_LT(n, capacity);
        // A truncated result must be a prefix of the full conversion.
        EXPECT_EQ(std::string(out.data(), n), whole.substr(0, n));
        EXPECT_EQ(out[n], '\0');
        for (size_t i = capacity; i < out.size(); ++i)
            ASSERT_EQ(out[i], '#') << "capacity " << capacity;
        if (capacity >= whole.size() + 1) {
            EXPECT_EQ(n, whole.size());
        }
    }
    char one[1] = {'#'};
    // A null source of length 0 still writes the terminator when there is one byte of room.
    EXPECT_EQ(Utf16ToAnsi(nullptr, 0, one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST(CodePage, AnsiToUtf16KeepsLengthAndEmbeddedZeros) {
    std::string all;
    // Byte 0 comes first, so a conversion that stopped at a zero would give 0 units instead of
    // 256.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string wide = AnsiToUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(Utf16ToAnsi(wide), all);
}

TEST(Utf8, ValidTextRoundTrips) {
    // Covers one-, two-, three- and four-byte sequences, ending with the largest code point.
    const std::string text = "plain \u00E9\u00DF \u20AC\u65E5 \U0001F600\U0010FFFF end";
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"plain \u00E9\u00DF \u20AC\u65E5 \U0001F600\U0010FFFF end");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    ExpectBstrFromUtf8(text, wide);
    ExpectBstrFromUtf8("", u"");
    // 100000 ASCII bytes and one three-byte character: the BSTR must hold 100001 units decoded
    // from 100003 bytes.
    ExpectBstrFromUtf8(std::string(100000, 'a') + "\u65E5",
                       std::u16string(100000, 'a') + u"\u65E5");
}

TEST(Utf8, IllFormedInputGivesOneReplacementPerMaximalSubpart) {
    const char16_t R = kReplacementCharacter;
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // A lead with valid continuations cut short yields one replacement, e.g. "\xE2\x82" before 'A'
    // gives R then 'A'; a byte that cannot continue the lead starts over, so "\xC0\xAF" and
    // "\xE0\x80\xAF" give one R per byte.
    const std::vector<Case> cases = {
        {"stray continuation", "a\x80z", Units({'a', R, 'z'})},
        {"never-lead bytes", "\xC0\xC1\xF5\xFF", Units({R, R, R, R})},
        {"overlong two-byte", "\xC0\xAF", Units({R, R})},
        {"overlong three-byte", "\xE0\x80\xAF", Units({R, R, R})},
        {"encoded surrogate", "\xED\xA0\x80", Units({R, R, R})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Units({R, R, R, R})},
        {"cut four-byte at the end", "\xF0\x9F\x98", Units({R})},
        {"cut three-byte before ASCII",
         "\xE2\x82"
         "A",
         Units({R, 'A'})},
        {"lead followed by lead", "\xC3\xC3\xA9", Units({R, 0xE9})},
        {"lone lead at the end", "ab\xE2", Units({'a', 'b', R})},
        {"embedded zero", std::string("a\0b", 3), Units({'a', 0, 'b'})},
        {"largest code point", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
        // The BSTR path must decode each case the same way and with the same length.
        ExpectBstrFromUtf8(c.in, c.out);
    }
}

// Random bytes never crash the decoder, and what it produces is well-formed:
// encoding and decoding it again changes nothing.
TEST(Utf8, RandomBytesDecodeToWellFormedText) {
    // A fixed seed keeps the 3000 rounds reproducible.
    std::mt19937 random(1234);
    const std::string biased =
        "\x80\xBF\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF\x00"
        "a";
    for (int round = 0; round < 3000; ++round) {
        // Lengths from 0 to 23 bytes; about half the bytes come from the biased pool of boundary
        // values.
        std::string bytes(random() % 24, '\0');
        for (char& c : bytes)
            c = (random() & 1) ? static_cast<char>(random()) : biased[random() % biased.size()];
        const std::u16string wide = Utf8ToUtf16(bytes);
        const std::string again = Utf16ToUtf8(wide);
        // Decoding the re-encoded text must reproduce it exactly; the original bytes are not
        // compared, since replacements change them.
        EXPECT_EQ(Utf8ToUtf16(again), wide);
        // Every unit consumes at least one byte (a four-byte sequence gives two units), so the
        // output never has more units than the input has bytes.
        EXPECT_LE(wide.size(), bytes.size());
    }
}

TEST(Utf8, LoneSurrogatesAreWrittenAsReplacement) {
    EXPECT_EQ(Utf16ToUtf8(Units({'a', 0xD800, 'b'})),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf16ToUtf8(Units({0xDC00})), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(Units({0xD83D})), "\xEF\xBF\xBD");
    // Only a complete pair is encoded as one four-byte sequence; each lone surrogate above becomes
    // the three-byte replacement.
    EXPECT_EQ(Utf16ToUtf8(Units({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
}

TEST(Bstr, ConversionsKeepTheWholeLength) {
    // Eight bytes with a two-byte character and an embedded zero decode to 7 units.
    BSTR text = BstrFromUtf8(std::string("h\xC3\xA9llo\0x", 8));
    ASSERT_NE(text, nullptr);
    // SysStringLen reports all 7 units, past the embedded zero.
    EXPECT_EQ(SysStringLen(text), 7u);
    // The two-byte character becomes one Windows-1252 byte, so the ANSI text has 7 bytes and the
    // UTF-8 text 8.
    EXPECT_EQ(BstrToAnsi(text), std::string("h\xE9llo\0x", 7));
    EXPECT_EQ(BstrToUtf8(text), std::string("h\xC3\xA9llo\0x", 8));
    SysFreeString(text);

    // Byte 0x80 decodes through the code page table to U+20AC, as the first test checks.
    BSTR fromAnsi = BstrFromAnsi("\x80uro");
    EXPECT_EQ(BstrView(fromAnsi), u"\u20ACuro");
    SysFreeString(fromAnsi);
}

TEST(Bstr, NullIsTheEmptyTextAndEmptyInputGivesARealBstr) {
    // A null BSTR reads as empty text.
    EXPECT_TRUE(BstrView(nullptr).empty());
    EXPECT_EQ(BstrToAnsi(nullptr), "");
    // Empty input still gives a real, non-null BSTR with length 0 and a terminator.
    BSTR empty = BstrFromUtf16(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);
}

// CBstr frees what it holds when given a new out parameter, when reset and
// when destroyed; the leak checker of the sanitizer build sees any miss.
TEST(Bstr, OwnerFreesReplacedAndHeldText) {
    CBstr owner(BstrFromUtf8("first"));
    EXPECT_EQ(owner.View(), u"first");
    // Receive frees the held "first" and hands out the cleared slot for an out parameter.
    BSTR* slot = owner.Receive();
    EXPECT_EQ(*slot, nullptr);
    *slot = BstrFromUtf8("second");
    // Length counts units: "second" is 6.
    EXPECT_EQ(owner.Length(), 6u);
    CBstr moved(std::move(owner));
    // Moving leaves the source holding nothing.
    EXPECT_TRUE(owner.IsEmpty());
    EXPECT_EQ(moved.View(), u"second");
    // Detach gives up ownership, so the caller must free the text, as the next line does.
    BSTR detached = moved.Detach();
    EXPECT_TRUE(moved.IsEmpty());
    SysFreeString(detached);
}
