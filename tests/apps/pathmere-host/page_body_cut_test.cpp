// Cutting a page message's body while it is read: the kept text is the
// message with at most the limit of its top-level "html" text, still JSON
// that decodes, cut between characters, whatever the pieces it comes in.
#include "apps/pathmere-host/page_body_cut.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "apps/pathmere-host/host_request.h"

namespace {

using Json = nlohmann::json;

// The message fed in pieces of piece bytes through a cut keeping keep bytes.
std::string Filtered(const std::string& message, size_t keep, size_t piece, bool* cut = nullptr) {
    CPageBodyCut filter(keep);
    std::string out;
    for (size_t at = 0; at < message.size(); at += piece)
        filter.Feed(std::string_view(message).substr(at, piece), &out);
    if (cut) *cut = filter.Cut();
    return out;
}

std::string PageMessage(const std::string& htmlJson) {
    return R"({"id":7,"type":"page","window":1,"tab":2,"url":"http://a.example/",)"
           R"("title":"html","html":)" +
           htmlJson + "}";
}

struct CutCase {
    const char* what;
    std::string htmlJson;  // the body as JSON text
    size_t keep;
    std::string expected;  // the body decoded after the cut
};

TEST(PageBodyCut, KeepsAtMostTheLimitBetweenCharacters) {
    const CutCase cases[] = {
        {"short body unchanged", R"("<p>hi</p>")", 64, "<p>hi</p>"},
        {"ASCII cut at the limit", R"("abcdefghij")", 4, "abcd"},
        {"no half of a UTF-8 sequence", "\"ab\xC3\xA9\xC3\xA9\"", 3, "ab\xC3\xA9"},
        {"a simple escape is one unit", R"("ab\"cd")", 3, "ab\""},
        {"a \\u escape is one unit", R"("ab\u00e9cd")", 5, "ab\xC3\xA9"},
        {"a surrogate pair is kept whole", R"("a\ud83d\ude00b")", 13, "a\xF0\x9F\x98\x80"},
        {"or dropped whole", R"("a\ud83d\ude00b")", 7, "a"},
        {"empty body", R"("")", 0, ""},
    };
    for (const CutCase& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
            bool cut = false;
            const std::string kept = Filtered(PageMessage(c.htmlJson), c.keep, piece, &cut);
            DecodedRequest decoded = DecodeRequest(kept);
            ASSERT_TRUE(decoded.request) << c.what << ": " << decoded.error << " in " << kept;
            EXPECT_EQ(decoded.request->html, c.expected) << c.what << ", pieces of " << piece;
            EXPECT_EQ(decoded.request->title, "html") << c.what;
            EXPECT_EQ(cut,
                      Json::parse(PageMessage(c.htmlJson))["html"].get<std::string>() != c.expected)
                << c.what;
        }
    }
}

TEST(PageBodyCut, OnlyTheTopLevelBodyIsCut) {
    // A key "html" inside another value, and a text that reads "html", stay whole.
    const std::string message =
        R"({"type":"kiv","window":1,"method":"m","arguments":["html","0123456789"],)"
        R"("nested":{"html":"0123456789"}})";
    EXPECT_EQ(Filtered(message, 2, 5), message);
}

TEST(PageBodyCut, TextThatIsNotJsonPassesThrough) {
    for (const std::string& text :
         {std::string("{\"html\":\"abc"), std::string("[}]\"\\"), std::string("\xFF\xFE")})
        EXPECT_EQ(Filtered(text, 1000, 2), text);
}

}  // namespace
