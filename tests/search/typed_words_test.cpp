// Words as people type them, from capture to search: pages in many scripts
// and with typographic text are captured through the browser interfaces,
// indexed by the worker threads into a real page store, and found by search
// texts typed into the box; a store written by the earlier plain code page
// conversion is still read and searched.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "browser/indexing_handoff.h"
#include "browser/indexing_worker.h"
#include "browser/page_capture.h"
#include "browser/page_text.h"
#include "platform/code_page.h"
#include "platform/text_codec.h"
#include "platform/word_fold.h"
#include "search/search_state.h"
#include "support/fake_browser.h"
#include "support/page_store_fixture.h"

namespace {

using Pages = std::set<std::string>;

struct PageText {
    const char* address;
    const char* title;  // UTF-8
    const char* body;   // UTF-8, inside <body>
};

const PageText kPages[] = {
    {"http://t/apostrophe", "Python’s tutorial", "It isn’t ‘false’ here."},
    {"http://t/quotes", "Fields", "The “bio” field and «guillemets» and „Zitat“."},
    {"http://t/dashes", "Ranges", "one–two three—four ‒five −six"},
    {"http://t/ellipsis", "Later", "It was used… later"},
    {"http://t/nbsp", "Reference\u00A0Manual", "see\u2009also"},
    {"http://t/invisible", "Long words", "docu\u00ADmen\u00ADta\u00ADtion zero\u200Bwidth"},
    {"http://t/german", "Größe", "STRASSE naïve CAFÉ"},
    {"http://t/ligatures", "ﬁnance", "Æsir œuvre"},
    {"http://t/combining", "re\u0301sume\u0301", "n\u0303o"},
    {"http://t/cyrillic", "Россия", "Москва — столица"},
    {"http://t/greek", "Αθήνα", "ΟΔΥΣΣΕΥΣ"},
    {"http://t/han", "北京", "東京都"},
    {"http://t/kana", "とうきょう", "カタカナ"},
    {"http://t/hangul", "서울", "한국어"},
    {"http://t/arabic", "القاهرة", "مصر"},
    {"http://t/hebrew", "ירושלים", "שלום"},
    {"http://t/emoji", "smile😀face", "☃snow"},
};

struct SearchCase {
    const char* typed;  // UTF-8, as typed into the box
    Pages found;
};

const SearchCase kSearches[] = {
    {"python's", {"http://t/apostrophe"}},
    {"Python’s", {"http://t/apostrophe"}},
    {"python", {"http://t/apostrophe"}},
    {"isn't false", {"http://t/apostrophe"}},
    {"bio", {"http://t/quotes"}},
    {"“bio”", {"http://t/quotes"}},
    {"guillemets zitat", {"http://t/quotes"}},
    {"one two", {"http://t/dashes"}},
    {"three—four six", {"http://t/dashes"}},
    {"used later", {"http://t/ellipsis"}},
    {"reference manual see also", {"http://t/nbsp"}},
    {"Reference\u00A0Manual", {"http://t/nbsp"}},
    {"documentation zerowidth", {"http://t/invisible"}},
    {"größe", {"http://t/german"}},
    {"grosse", {"http://t/german"}},
    {"GROSSE Grösse", {"http://t/german"}},
    {"straße naive café", {"http://t/german"}},
    {"finance aesir oeuvre", {"http://t/ligatures"}},
    {"ﬁnance", {"http://t/ligatures"}},
    {"résumé", {"http://t/combining"}},
    {"resume no", {"http://t/combining"}},
    {"Россия", {"http://t/cyrillic"}},
    {"москва", {"http://t/cyrillic"}},
    {"Moskva rossia", {"http://t/cyrillic"}},
    {"Αθήνα", {"http://t/greek"}},
    {"athena odysseus", {"http://t/greek"}},
    {"北京", {"http://t/han"}},
    {"京", {"http://t/han"}},
    {"東京", {"http://t/han"}},
    {"bei jing", {"http://t/han"}},
    {"とうきょう", {"http://t/kana"}},
    {"カタカナ", {"http://t/kana"}},
    {"서울", {"http://t/hangul"}},
    {"القاهرة", {"http://t/arabic"}},
    {"ירושלים", {"http://t/hebrew"}},
    {"smile face snow", {"http://t/emoji"}},
    {"smile😀face", {"http://t/emoji"}},
    {"caf", {}},
    {"gr", {}},
};

class TypedWordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.built);
        g_indexingHandler = nullptr;  // every capture goes to a worker thread
    }
    void TearDown() override { WaitForIndexWorkers(); }

    static void Capture(const PageText& page) {
        CFakePage fake;
        fake.document.m_url = Utf8ToUtf16(page.address);
        fake.document.m_title = Utf8ToUtf16(page.title);
        fake.body.m_outerHtml = u"<body><p>" + Utf8ToUtf16(page.body) + u"</p></body>";
        CPageCapture capture;
        capture.CapturePage(&fake.browser);
    }

    // Every page that searches for the box text find, once round the store.
    Pages FindAll(const std::string& boxText) {
        CSearchState state;
        state.searchText = boxText;
        Pages found;
        for (int i = 0; i < 40; ++i) {
            state.foundAddress.clear();
            state.FindNextPage();
            if (state.foundAddress.empty() || !found.insert(state.foundAddress).second) break;
            state.currentAddress = state.foundAddress;
        }
        return found;
    }

    Pages FindTyped(const char* typed) { return FindAll(SearchBoxText(Utf8ToUtf16(typed))); }

    RuntimeSandbox sandbox;
};

TEST_F(TypedWordsTest, CapturedPagesAreFoundByTheWordsPeopleType) {
    for (const PageText& page : kPages) Capture(page);
    WaitForIndexWorkers();
    for (const SearchCase& c : kSearches) EXPECT_EQ(FindTyped(c.typed), c.found) << c.typed;
}

// Lone surrogates in a page (a browser may hand over broken UTF-16) separate
// words like any character that cannot be held.
TEST_F(TypedWordsTest, LoneSurrogatesInAPageSeparateWords) {
    CFakePage fake;
    fake.document.m_url = u"http://t/surrogates";
    fake.document.m_title =
        std::u16string{u'a', u'l', u'p', u'h', u'a', 0xD800, u'b', u'e', u't', u'a'};
    fake.body.m_outerHtml =
        std::u16string{u'g', u'a', u'm', u'm', u'a', 0xDC00, u'd', u'e', u'l', u't', u'a', 0xDBFF};
    CPageCapture capture;
    capture.CapturePage(&fake.browser);
    WaitForIndexWorkers();
    EXPECT_EQ(FindTyped("alpha beta gamma delta"), Pages{"http://t/surrogates"});
    EXPECT_EQ(FindTyped("alphabeta"), Pages{});
}

// The words of a page as the plain code page conversion made them before
// the fold: "?" for what it could not hold, typographic bytes kept.
std::vector<std::string> PlainConversionWords(const std::u16string& text) {
    class Collect : public IPageWordSink {
      public:
        bool AddPageWord(const char* word, int length) override {
            return AddPageWordForms(word, length, [this](const char* w, int n) {
                words.emplace_back(w, static_cast<size_t>(n));
                return true;
            });
        }
        std::vector<std::string> words;
    } sink;
    const std::string plain = Utf16ToAnsi(text);
    StripHtmlText(plain.data(), plain.size(), sink);
    return sink.words;
}

// A store written before the fold: its pages keep their words (typographic
// bytes and all) and are still found by the words that were stored plainly;
// captured again, a page is found by the folded words as well.
TEST_F(TypedWordsTest, AStoreWrittenWithThePlainConversionIsStillSearched) {
    const std::u16string text =
        u"<p>Python\u2019s caf\u00E9 \u201Cbio\u201D tutorial "
        u"\u041C\u043E\u0441\u043A\u0432\u0430</p>";
    const std::vector<std::string> oldWords = PlainConversionWords(text);
    ASSERT_NE(std::find(oldWords.begin(), oldWords.end(), "Python\x92s"), oldWords.end());
    const std::string address = "http://old/page";
    const uint32_t bucket = BucketHash(address.c_str()) % kPageStoreBuckets;
    PutDictionary(bucket, 0, {{address, oldWords}});

    EXPECT_EQ(FindTyped("tutorial"), Pages{address});
    EXPECT_EQ(FindTyped("caf"), Pages{address});
    EXPECT_EQ(FindAll("Python\x92s"), Pages{});  // a search folds its words: python's
    EXPECT_EQ(FindTyped("cafe"), Pages{});
    EXPECT_EQ(FindTyped("Москва"), Pages{});

    Capture({address.c_str(), "", "Python’s café “bio” tutorial Москва"});
    WaitForIndexWorkers();
    for (const char* typed : {"tutorial", "python's", "Python’s", "café", "cafe", "bio", "Москва"})
        EXPECT_EQ(FindTyped(typed), Pages{address}) << typed;
}

}  // namespace
