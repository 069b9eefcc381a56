// Word extraction without a dictionary: SplitWords, the forms a page's word
// set receives, and the HTML walk, over tables of cases, realistic pages and
// hostile input (run under the sanitizers with exactly sized buffers).
#include "browser/page_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/word_fold.h"
#include "support/temp_dir.h"
#include "support/word_collector.h"

namespace {

using Words = std::set<std::string>;

Words SplitToWords(const std::string& text) {
    WordCollector sink;
    SplitWords(text.data(), text.size(), sink);
    return sink.words;
}

// The walk over a heap copy of exactly text.size() bytes, so that the
// sanitizer reports any read past the end.
void StripExact(const std::string& text, IPageWordSink& sink) {
    std::unique_ptr<char[]> copy(new char[text.size()]);
    if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
    StripHtmlText(copy.get(), text.size(), sink);
}

Words StripToWords(const std::string& html) {
    WordCollector sink;
    StripExact(html, sink);
    return sink.words;
}

Words StripToWords(const std::u16string& html) {
    WordCollector sink;
    StripHtml(html, sink);
    return sink.words;
}

}  // namespace

TEST(SplitWords, WordsOfShortTexts) {
    struct Case {
        std::string text;
        Words words;
    };
    const std::vector<Case> cases = {
        {"Hello, world.", {"hello", "world"}},
        {"e.g.", {"e.g"}},
        {"U.S.A.", {"u.s", "u.", "u.s.a"}},
        {"aa.bb.cc", {"aa", "aa.bb", "aa.bb.cc", "bb", "cc"}},
        {"it's", {"it's", "it"}},
        {"cats", {"cats", "cat"}},
        {"CATS", {"cats", "cat"}},
        {"boxes", {"boxes", "boxe"}},
        {"cities", {"cities"}},
        {"CITIES", {"cities"}},
        {"glass bus this gas Texas", {"glass", "bus", "this", "gas", "texas"}},
        {"Jones", {"jones", "jone"}},
        {"'quoted'", {"quoted"}},
        {"x", {}},
        {"x.", {"x"}},
        {"1999", {}},
        {"42nd", {"nd"}},
        {"http://aa.bb.cc/a/b.html?x=1",
         {"http", "aa", "aa.bb", "aa.bb.cc", "bb", "cc", "b.html", "html"}},
        {"the end,,", {"the", "end"}},
        {"...", {}},
        {"',.'", {}},
        {"x's", {"x's", "x"}},
        {"ies", {"ies"}},
        {"'s", {"s"}},
        {"O'Neil's", {"o'neil's", "o'neil"}},
        {"snake_case_words",
         {"snake_case_words", "snake_case_word", "snake", "case", "words", "word"}},
        {"__init__", {"__init__", "init"}},
        {"a_b", {"a_b"}},
        {"abc123def", {"abc", "def"}},
        {"tab\tnew\nline", {"tab", "new", "line"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitToWords(c.text), c.words) << c.text;
}

TEST(SplitWords, OffersPrefixesAtFullStopsAndCommasThenTheRun) {
    struct Case {
        std::string text;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"U.S.A.", {"U.S", "U.S.A"}},
        {"Hello,", {"Hello"}},
        {"x.", {"x."}},
        {"x", {}},
        {"a.b", {"a.b"}},                                  // a "." at position 1 closes no prefix
        {"ab.,cd", {"ab", "ab.", "ab.,cd", "ab", ",cd"}},  // then its parts at "."
        {"os.path.join", {"os", "os.path", "os.path.join", "os", "path", "join"}},
        {"pg_stat", {"pg_stat", "pg", "stat"}},
        {"..", {".."}},
        {"one two", {"one", "two"}},
    };
    for (const auto& c : cases) {
        WordCollector sink;
        SplitWords(c.text.data(), c.text.size(), sink);
        EXPECT_EQ(sink.offered, c.offered) << c.text;
    }
}

TEST(SplitWords, RefusedPrefixAndRunAreLoggedWithTheirPlaces) {
    WordCollector sink;
    sink.refuseAll = true;
    LogWatch watch;
    const std::string text = "aa.bb";
    SplitWords(text.data(), text.size(), sink);
    EXPECT_EQ(watch.Added(),
              "<br>Cannot add word 576<br><br>Cannot add word 595<br>"
              "<br>Cannot add word 597<br><br>Cannot add word 597<br>");  // its two parts

    LogWatch second;
    const std::string single = "x.";
    SplitWords(single.data(), single.size(), sink);
    EXPECT_EQ(second.Added(), "<br>Cannot add word 595<br>");
}

// The singular form's result is the word's result: a refused singular is
// reported even though the whole word was added.
TEST(SplitWords, RefusedSingularFormIsReported) {
    class RefuseSingular : public IPageWordSink {
      public:
        bool AddPageWord(const char* word, int length) override {
            return AddPageWordForms(
                word, length, [](const char* w, int n) { return std::string(w, n) != "cat"; });
        }
    } sink;
    LogWatch watch;
    SplitWords("cats", 4, sink);
    EXPECT_EQ(watch.Added(), "<br>Cannot add word 595<br>");
}

TEST(SplitWords, RunsLongerThan255BytesAreCut) {
    WordCollector sink;
    const std::string title = std::string(300, 'q') + " tail";
    SplitWords(title.data(), title.size(), sink);
    EXPECT_EQ(sink.words, (Words{std::string(255, 'q'), "tail"}));
}

TEST(StripHtml, TextAroundTagsCommentsScriptsAndEntities) {
    struct Case {
        std::string html;
        Words words;
    };
    const std::vector<Case> cases = {
        {"foo&nbsp;bar", {"foobar"}},
        {"foo&amp;bar", {"foobar"}},
        {"AT&T is here; more", {"at", "more"}},
        {"one<!-- two -->three", {"one", "three"}},
        {"one<!-->two", {"one", "two"}},
        {"one<!-- a -- b -->two", {"one", "two"}},
        {"ab<b>cd</b>ef", {"ab", "cd", "ef"}},
        {"<script>var s = \"<b>bold</b>\"; hidden();</script>shown", {"shown"}},
        {"<SCRIPT type=\"a\">if (a < b) inside();</ScRiPt >after", {"after"}},
        {"<script>x = \"</script>\"; still();</script>after", {"after"}},
        {"<scripted>inner</scripted>tail", {"tail"}},
        {"<scrip>text</scrip>more", {"text", "more"}},
        {"<script>a</scrip>hidden</script>shown", {"shown"}},
        {"<a title=\"x>yy\">inside</a>", {"inside"}},
        {"<a title='x>yy'>zz</a>", {"yy", "zz"}},  // only double quotes quote
        {"say \"hello\" now", {"say", "hello", "now"}},
        {"<style>p.big { color: red }</style>", {"p.big", "big", "color", "red"}},
        {"ab &amp rest <b>bold</b> more", {"ab"}},  // an open entity swallows text across tags
        {"<p>" + std::string(300, 'a') + "</p>", {std::string(255, 'a')}},
        {std::string(300, 'a') + " bb", {std::string(255, 'a'), "bb"}},
        {"#" + std::string(300, 'a'), {std::string(254, 'a')}},  // the chunk counts every byte
        {"pre<", {"pre"}},
        {"pre<!-", {"pre"}},
        {"pre<!--", {"pre"}},
        {"pre<p class=\"x", {"pre"}},
        {"pre<script>never", {"pre"}},
        {"pre&amp", {"pre"}},
    };
    for (const auto& c : cases) EXPECT_EQ(StripToWords(c.html), c.words) << c.html;
}

// A news article: a script whose strings hold tags and whose code compares
// with < and >, a comment, a style, entities, an attribute with ">" inside
// double quotes, and a link whose address is not indexed.
TEST(StripHtml, NewsArticle) {
    const std::string html =
        "<body class=\"article\">\n"
        "<!-- header navigation -->\n"
        "<script type=\"text/javascript\">\n"
        "  var banner = \"<b>Subscribe</b> now\"; if (a < b && c > d) { track(\"view\"); }\n"
        "</script>\n"
        "<style>.headline { font-weight: bold }</style>\n"
        "<h1 class=\"headline\" data-note=\"a > b\">River&nbsp;Crossing Opens</h1>\n"
        "<p>The new bridge&#8217;s deck spans 420 metres &mdash; residents said it&#39;s "
        "&quot;long overdue&quot;.</p>\n"
        "<p>Mayor O'Brien's office: <a href=\"/news?id=42&amp;ref=home\">more stories</a></p>\n"
        "</body>";
    const Words expected = {"headline", "font",      "weight",   "bold",   "rivercrossing",
                            "opens",    "open",      "the",      "new",    "bridges",
                            "bridge",   "deck",      "spans",    "span",   "metres",
                            "metre",    "residents", "resident", "said",   "its",
                            "it",       "long",      "overdue",  "mayor",  "o'brien's",
                            "o'brien",  "office",    "more",     "stories"};
    EXPECT_EQ(StripToWords(html), expected);
}

TEST(StripHtml, FormsConditionalCommentsAndUpperCaseScript) {
    const std::string html =
        "<body>\n"
        "<form action=\"/search?q=a>b\" method=\"get\"><input value=\"x > y\"><button>Search "
        "now</button></form>\n"
        "<!--[if IE]><p>old browser</p><![endif]-->\n"
        "<!-- a -- b -- c -->visible\n"
        "<SCRIPT>document.write(\"<p>never</p>\")</SCRIPT>\n"
        "<noscript>enable scripting</noscript>\n"
        "<table><tr><td>cell one</td><td>cell&amp;two</td></tr></table>\n"
        "</body>";
    EXPECT_EQ(StripToWords(html),
              (Words{"search", "now", "visible", "enable", "scripting", "cell", "one", "celltwo"}));
}

// UTF-16 text through the word fold: letters lose their diacritics,
// typographic marks become keyboard punctuation, Han ideographs give a
// syllable each, what the fold cannot hold (emoji) becomes "?", a separator.
TEST(StripHtml, NonAsciiTextThroughTheWordFold) {
    const std::u16string html =
        u"<body><p>Caf\u00E9 cr\u00E8me \u2014 na\u00EFve r\u00E9sum\u00E9s</p>"
        u"<p>\u201CSmart quotes\u201D and it\u2019s \u20AC5 prices</p>"
        u"<p>\u65E5\u672C\u8A9E text \U0001F600emoji one\u00A0two</p></body>";
    const Words expected = {"cafe",  "creme", "naive", "resumes", "resume", "smart", "quotes",
                            "quote", "and",   "it's",  "it",      "prices", "price", "ri",
                            "ben",   "yu",    "text",  "emoji",   "one",    "two"};
    EXPECT_EQ(StripToWords(html), expected);
}

// Every UTF-16 unit beyond ASCII between two letters: the words hold ASCII
// word characters only; a unit that vanishes joins the letters, one that
// folds to a blank or "?" separates them, a Latin-1 letter joins them as its
// base letter.
TEST(StripHtml, EveryUtf16UnitBetweenLetters) {
    for (uint32_t u = 0x80; u <= 0xFFFF; ++u) {
        const std::u16string unit(1, static_cast<char16_t>(u));
        const std::u16string html = u"ab" + unit + u"cd";
        const Words words = StripToWords(html);
        for (const std::string& word : words)
            for (char c : word) ASSERT_LT(static_cast<uint8_t>(c), 0x80) << "unit " << u;
        const std::string folded = FoldForWords(unit);
        if (folded.empty()) {
            ASSERT_EQ(words, (Words{"abcd"})) << "unit " << u;
        } else if (folded == " " || folded == "?") {
            ASSERT_EQ(words, (Words{"ab", "cd"})) << "unit " << u;
        }
    }
    EXPECT_EQ(StripToWords(u"ab\u00E9cd \u00C6ther"), (Words{"abecd", "aether"}));
}

TEST(StripHtml, EveryByteValueInRunningText) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    // 0x00..0x20 separate, "&" opens an entity that ";" closes, "<" .. ">"
    // is a tag; after it the letters and the run 0x80..0xA2 remain.
    std::string high;
    for (int b = 0x80; b <= 0xA2; ++b) high.push_back(static_cast<char>(b));
    EXPECT_EQ(StripToWords(all), (Words{"abcdefghijklmnopqrstuvwxyz", high}));
}

TEST(StripHtmlHostile, EveryByteValueInEveryState) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string reversed(all.rbegin(), all.rend());
    for (const std::string prefix : {"", "<p ", "<p \"", "<script>", "<script>\"", "<!--", "&"}) {
        CheckingSink check;
        StripExact(prefix + all + reversed + all, check);
    }
    CheckingSink check;
    std::u16string units;
    for (uint32_t u = 0; u <= 0xFFFF; ++u) units.push_back(static_cast<char16_t>(u));
    StripHtml(units, check);
}

// Every prefix of a document that touches each state, in an exactly sized
// buffer: an unterminated tag, comment, script, quote or entity never makes
// the walk read past the end.
TEST(StripHtmlHostile, EveryTruncationOfATrickyDocument) {
    const std::string doc =
        "ab <script a=\"\">x</script ><!-- c --><!--><a "
        "b=\"q>\">t&amp;u</a>&x<SCRIPT>\"</script>\"</ScRiPt>"
        "end <scrip> <!-</scrip";
    for (size_t n = 0; n <= doc.size(); ++n) {
        CheckingSink check;
        StripExact(doc.substr(0, n), check);
    }
}

TEST(StripHtmlHostile, RandomDocuments) {
    std::mt19937 random(20240);
    const std::string alphabet = "<<>>!!--\"\"&&;; /sScCrRiIpPtT.,'aAbBzZ09\x80\xA2\xFF\t";
    for (int round = 0; round < 5000; ++round) {
        std::string doc(random() % 160, '\0');
        for (char& c : doc)
            c = (random() % 8 == 0) ? static_cast<char>(random())
                                    : alphabet[random() % alphabet.size()];
        CheckingSink check;
        StripExact(doc, check);
    }
}

// 50 MB of body text: the walk keeps no state per chunk, so the repeated
// block gives exactly the repeated candidates.
TEST(StripHtmlHostile, FiftyMegabyteBody) {
    const std::u16string block =
        u"<p class=\"x>y\">Words &amp; more words, it's cities.</p><!-- c -->"
        u"<script>if(a<b)\"</script>\"</script>caf\u00E9 \u2019tis U.S.A.\n";
    CheckingSink one;
    StripHtml(block, one);
    ASSERT_GT(one.candidates, 0u);

    const size_t repeats = 50u * 1024 * 1024 / block.size();
    std::u16string body;
    body.reserve(repeats * block.size());
    for (size_t i = 0; i < repeats; ++i) body += block;
    CheckingSink all;
    StripHtml(body, all);
    EXPECT_EQ(all.candidates, one.candidates * repeats);
    EXPECT_EQ(all.added, one.added * repeats);
}

TEST(StripHtmlHostile, FiftyMegabytesWithoutASeparator) {
    const std::string body(50u * 1024 * 1024, 'a');
    WordCollector sink;
    StripHtmlText(body.data(), body.size(), sink);
    EXPECT_EQ(sink.offered, (std::vector<std::string>{std::string(255, 'a')}));
}
