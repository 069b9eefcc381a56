// The word fold: what texts in many scripts fold to, what the search box
// keeps as typed, that a search's words and a page's words meet, that no
// transliteration is cut, and that threads fold at once.
#include "platform/word_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dictionary/letter_table.h"
#include "platform/code_page.h"
#include "platform/text_codec.h"

namespace {

// Lower-cased runs of word characters, as the words of a text are split.
std::vector<std::string> Words(const std::string& folded) {
    std::vector<std::string> words;
    std::string current;
    for (char c : folded) {
        const auto b = static_cast<uint8_t>(c);
        if (letters::IsWordCharacter(b)) {
            current.push_back(static_cast<char>(letters::FoldCase(b)));
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

std::vector<std::string> PageWords(const std::string& utf8) {
    return Words(FoldForWords(Utf8ToUtf16(utf8)));
}

using List = std::vector<std::string>;

struct FoldCase {
    const char* text;  // UTF-8
    List words;
};

// Texts and the words they give.
const FoldCase kTexts[] = {
    {"isn’t python’s ‘false’ ‛odd‛ x′", {"isn't", "python's", "'false'", "'odd'", "x'"}},
    {"“bio” „Zitat“ «guillemets» 6″ ‹one›", {"bio", "zitat", "guillemets", "'one'"}},
    {"one–two three—four ‒five −six", {"one", "two", "three", "four", "five", "six"}},
    {"used… and…more", {"used...", "and...more"}},
    {"Python\u00A0Docs thin\u2009space\u202Fnarrow\u3000ideo",
     {"python", "docs", "thin", "space", "narrow", "ideo"}},
    {"docu\u00ADmen\u00ADta\u00ADtion zero\u200Bwidth joi\u2060ner bom\uFEFFx",
     {"documentation", "zerowidth", "joiner", "bomx"}},
    {"Größe GROSSE café CAFÉ naïve Ærø Œuvre",
     {"grosse", "grosse", "cafe", "cafe", "naive", "aero", "oeuvre"}},
    {"straße STRASSE Łódź Øre Þing ðe Çà",
     {"strasse", "strasse", "lodz", "ore", "thing", "de", "ca"}},
    {"Dvořák Škoda İstanbul ığdır Ñandú", {"dvorak", "skoda", "istanbul", "igdir", "nandu"}},
    {"ﬁnance ﬂow Ĳssel", {"finance", "flow", "ijssel"}},
    {"e\u0301te\u0301 n\u0303o", {"ete", "no"}},  // combining marks after Latin letters
    {"text\uFE0F ab\uFE0Ecd", {"text", "abcd"}},  // variation selectors
    {"Россия Москва Ольга", {"rossia", "moskva", "ol'ga"}},
    {"Αθήνα ΟΔΥΣΣΕΥΣ", {"athena", "odysseus"}},
    {"北京 東京", {"bei", "jing", "dong", "jing"}},
    {"とうきょう トウキョウ", {"toukyou", "toukyou"}},
    {"서울 한국어", {"seoul", "hangug", "eo"}},
    {"القاهرة", {"alqahrt"}},
    {"ירושלים", {"yrwslym"}},
    {"ＡＢＣ ｄｅｆ", {"abc", "def"}},
    {"smile😀face ☃snow", {"smile", "face", "snow"}},
    {"price 42€ Python™ •item† ¡hola!", {"price", "python", "item", "hola"}},
    {"C1\u0085control\u0091quote", {"c", "control", "quote"}},
};

TEST(WordFold, TextsGiveTheirWords) {
    for (const FoldCase& c : kTexts) EXPECT_EQ(PageWords(c.text), c.words) << c.text;
}

TEST(WordFold, LoneSurrogatesBecomeQuestionMarks) {
    const std::u16string text = {u'a', 0xD800, u'b', 0xDC00, u'c', 0xDBFF};
    EXPECT_EQ(FoldForWords(text), "a?b?c?");
    EXPECT_EQ(SearchBoxText(text), "a?b?c?");
}

TEST(WordFold, AsciiIsUnchanged) {
    std::u16string all;
    for (char16_t u = 0; u < 0x80; ++u) all.push_back(u);
    const std::string ascii(all.begin(), all.end());
    EXPECT_EQ(FoldForWords(all), ascii);
    EXPECT_EQ(FoldCodePageForWords(ascii), ascii);
    EXPECT_EQ(SearchBoxText(all), ascii);
    EXPECT_EQ(FoldForWords(u""), "");
}

// The word characters of folded text are ASCII, whatever the input unit.
TEST(WordFold, EveryUnitFoldsToAsciiWordCharacters) {
    for (uint32_t u = 1; u <= 0xFFFF; ++u) {
        const std::string folded = FoldForWords(std::u16string(1, static_cast<char16_t>(u)));
        for (char c : folded) {
            const auto b = static_cast<uint8_t>(c);
            ASSERT_TRUE(b < 0x80 || !letters::IsWordCharacter(b)) << "unit " << u;
        }
    }
}

// Every character of the code page folds by the table: none becomes "?".
TEST(WordFold, EveryCodePageCharacterHasAFold) {
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string folded = FoldCodePageForWords(byte);
        EXPECT_EQ(folded.find('?'), std::string::npos) << "byte " << b;
        EXPECT_EQ(FoldForWords(AnsiToUtf16(byte)), folded) << "byte " << b;
    }
}

struct BoxCase {
    const char* typed;  // UTF-8
    std::string box;    // 8-bit
};

TEST(SearchBoxText, KeepsWhatTheCodePageHoldsAndTransliteratesTheRest) {
    const BoxCase cases[] = {
        {"größe",
         "gr\xF6\xDF"
         "e"},
        {"it’s “café” – naïve…",
         "it\x92s \x93"
         "caf\xE9\x94 \x96 na\xEFve\x85"},
        {"e\u0301te\u0301", "\xE9t\xE9"},  // composed first
        {"Москва", "Moskva"},
        {"Łódź",
         "L\xF3"
         "dz"},
        {"北京", " bei  jing "},
        {"a😀b", "a?b"},
        {"Œuvre Šárka", "\x8Cuvre \x8A\xE1rka"},
    };
    for (const BoxCase& c : cases) EXPECT_EQ(SearchBoxText(Utf8ToUtf16(c.typed)), c.box) << c.typed;
}

// A search text typed as a page has it gives the page's words once folded.
TEST(SearchBoxText, FoldedBoxTextGivesThePageWords) {
    for (const FoldCase& c : kTexts) {
        const std::u16string text = Utf8ToUtf16(c.text);
        EXPECT_EQ(Words(FoldCodePageForWords(SearchBoxText(text))), Words(FoldForWords(text)))
            << c.text;
    }
}

// A transliteration much longer than two bytes per unit is kept whole.
TEST(WordFold, LongTransliterationsAreNotCut) {
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += u"\u5E8A\u58EF";  // chuang zhuang
    const std::string folded = FoldForWords(text);
    EXPECT_GT(folded.size(), 2 * text.size() + 2);
    const std::vector<std::string> words = Words(folded);
    ASSERT_EQ(words.size(), text.size());
    EXPECT_EQ(words.front(), "chuang");
    EXPECT_EQ(words.back(), "zhuang");
    EXPECT_EQ(SearchBoxText(text), folded);
}

// Threads fold at once (the indexing workers and the browser threads do).
TEST(WordFold, ThreadsFoldAtOnce) {
    std::vector<std::u16string> texts;
    std::vector<std::string> expected;
    for (const FoldCase& c : kTexts) {
        texts.push_back(Utf8ToUtf16(c.text));
        expected.push_back(FoldForWords(texts.back()));
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (size_t t = 0; t < mismatches.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (size_t i = 0; i < texts.size(); ++i) {
                    // Distinct texts per thread and round miss the memo.
                    const std::u16string unique = texts[i] + u" \u0416" +
                                                  static_cast<char16_t>(0x0410 + t) +
                                                  static_cast<char16_t>(0x0430 + round % 32);
                    if (FoldForWords(unique).rfind(expected[i], 0) != 0) ++mismatches[t];
                }
        });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
