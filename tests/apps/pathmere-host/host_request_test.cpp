// The decoder of the extension's messages to pathmere-host: every bad
// message is refused with the reason, and the good ones give their fields.
#include "apps/pathmere-host/host_request.h"

#include <gtest/gtest.h>

#include <string>

#include "services/public_names.h"

namespace {

// Joins times copies of text, so a multi-byte character or a JSON list item can be repeated where
// std::string(count, ch) repeats only one byte; times 0 gives an empty text.
std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// One message that must be refused: what tags its failures, json is handed to DecodeRequest as it
// stands, and error need only appear somewhere inside the decoder's reason.
struct BadMessage {
    const char* what;
    std::string json;
    const char* error;  // a part of the expected reason
};

// Everything a page needs before its title and html, with fields after the url; fields must hold
// at least one field, since a comma already follows the url.
std::string Page(const std::string& fields) {
    return R"({"type":"page","window":1,"tab":2,"url":"http://a.test/",)" + fields + "}";
}
// The same frame with type toolbar, so each toolbar case differs only in its action and that
// action's fields.
std::string Toolbar(const std::string& fields) {
    return R"({"type":"toolbar","window":1,"tab":2,"url":"http://a.test/",)" + fields + "}";
}

const BadMessage kBadMessages[] = {
    {"empty", "", "not JSON"},
    {"cut JSON", R"({"type":"page")", "not JSON"},
    {"trailing bytes", R"({"type":"flush","window":1} x)", "not JSON"},
    {"not UTF-8", "{\"type\":\"page\",\"url\":\"\xC3\"}", "not JSON"},
    {"a list", R"([1,2])", "not a JSON object"},
    {"a text", R"("page")", "not a JSON object"},
    {"no type", R"({"window":1})", "\"type\" is missing"},
    {"type a number", R"({"type":7})", "\"type\" is not a text"},
    {"unknown type", R"({"type":"format"})", "\"format\" is unknown"},
    {"long type", R"({"type":")" + std::string(40, 'x') + R"("})", "\"type\" is too long"},
    {"id negative", R"({"id":-1,"type":"flush","window":1})", "\"id\" is out of range"},
    {"id a fraction", R"({"id":1.5,"type":"flush","window":1})", "\"id\" is not a whole number"},
    {"id huge", R"({"id":18446744073709551615,"type":"flush","window":1})",
     "\"id\" is out of range"},
    {"id a text", R"({"id":"1","type":"flush","window":1})", "\"id\" is not a whole number"},
    {"window missing", R"({"type":"flush"})", "\"window\" is missing"},
    {"window a text", R"({"type":"flush","window":"1"})", "\"window\" is not a whole number"},
    {"window negative", R"({"type":"windowClosed","window":-3})", "\"window\" is out of range"},
    {"window over 32 bits", R"({"type":"flush","window":4294967296})",
     "\"window\" is out of range"},
    {"window true", R"({"type":"flush","window":true})", "\"window\" is not a whole number"},
    {"page without tab", R"({"type":"page","window":1,"url":"u","title":"","html":""})",
     "\"tab\" is missing"},
    {"page with tab none", R"({"type":"page","window":1,"tab":-1,"url":"u","title":"","html":""})",
     "\"tab\" is out of range"},
    {"page without html", Page(R"("title":"t")"), "\"html\" is missing"},
    {"page html a number", Page(R"("title":"t","html":5)"), "\"html\" is not a text"},
    {"page title null", Page(R"("title":null,"html":"")"), "\"title\" is not a text"},
    {"page url empty", R"({"type":"page","window":1,"tab":2,"url":"","title":"","html":""})",
     "\"url\" is empty"},
    {"page url too long",
     R"({"type":"page","window":1,"tab":2,"url":")" + std::string(kMaxAddressBytes + 1, 'a') +
         R"(","title":"","html":""})",
     "\"url\" is too long"},
    // An address the store could not keep whole: one character past the
    // 3999 it keeps (each character is one byte there, whatever its UTF-8).
    {"page url longer than the store keeps",
     R"({"type":"page","window":1,"tab":2,"url":"https://a.test/)" +
         std::string(kLongestPageAddress - 14, 'a') + R"(","title":"","html":""})",
     "\"url\" is longer than the 3999 characters Pathmere keeps of an address"},
    {"page url of 4000 two-byte characters",
     R"({"type":"page","window":1,"tab":2,"url":")" + Repeated("\u00e9", 4000) +
         R"(","title":"","html":""})",
     "\"url\" is longer than the 3999 characters"},
    {"page title too long",
     Page(R"("title":")" + std::string(kMaxTitleBytes + 1, 't') + R"(","html":"")"),
     "\"title\" is too long"},
    {"tabClosed without tab", R"({"type":"tabClosed","window":1})", "\"tab\" is missing"},
    {"find without text", R"({"type":"find","window":1})", "\"text\" is missing"},
    {"find limit 0", R"({"type":"find","window":1,"text":"a","limit":0})",
     "\"limit\" is out of range"},
    {"find limit past 1000", R"({"type":"find","window":1,"text":"a","limit":1001})",
     "\"limit\" is out of range"},
    {"find since negative", R"({"type":"find","window":1,"text":"a","since":-1})",
     "\"since\" is out of range"},
    {"find until negative", R"({"type":"find","window":1,"text":"a","until":-1})",
     "\"until\" is out of range"},
    {"find offset negative", R"({"type":"find","window":1,"text":"a","offset":-1})",
     "\"offset\" is out of range"},
    {"find offset past a million", R"({"type":"find","window":1,"text":"a","offset":1000001})",
     "\"offset\" is out of range"},
    {"find offset a text", R"({"type":"find","window":1,"text":"a","offset":"2"})",
     "\"offset\" is not a whole number"},
    {"find site a number", R"({"type":"find","window":1,"text":"a","site":5})",
     "\"site\" is not a text"},
    {"find remember a number", R"({"type":"find","window":1,"text":"a","remember":1})",
     "\"remember\" is not true or false"},
    {"toolbar without action", Toolbar(R"("x":1)"), "\"action\" is missing"},
    {"toolbar unknown action", Toolbar(R"("action":"paste")"), "\"action\" is not state"},
    {"toolbar without url", R"({"type":"toolbar","window":1,"tab":2,"action":"state"})",
     "\"url\" is missing"},
    {"key without code", Toolbar(R"("action":"key")"), "\"keyCode\" is missing"},
    {"key code 0", Toolbar(R"("action":"key","keyCode":0)"), "\"keyCode\" is out of range"},
    {"key code 256", Toolbar(R"("action":"key","keyCode":256)"), "\"keyCode\" is out of range"},
    {"edit without selection", Toolbar(R"("action":"edit","text":"cat")"),
     "\"selectionStart\" is missing"},
    {"edit selection negative",
     Toolbar(R"("action":"edit","text":"cat","selectionStart":-1,"selectionEnd":0)"),
     "\"selectionStart\" is out of range"},
    {"edit text too long",
     Toolbar(R"("action":"edit","text":")" + std::string(kMaxSearchTextBytes + 1, 'c') +
             R"(","selectionStart":0,"selectionEnd":0)"),
     "\"text\" is too long"},
    {"click other button", Toolbar(R"("action":"click","button":104)"),
     "\"button\" is not a toolbar button"},
    {"search text a list", Toolbar(R"("action":"search","text":["cat"])"),
     "\"text\" is not a text"},
    {"kiv without method", R"({"type":"kiv","window":1})", "\"method\" is missing"},
    {"kiv empty method", R"({"type":"kiv","window":1,"method":""})", "\"method\" is empty"},
    {"kiv long method",
     R"({"type":"kiv","window":1,"method":")" + std::string(kMaxMethodBytes + 1, 'm') + R"("})",
     "\"method\" is too long"},
    {"kiv arguments an object", R"({"type":"kiv","window":1,"method":"m","arguments":{}})",
     "\"arguments\" is not a list"},
    {"kiv too many arguments", R"({"type":"kiv","window":1,"method":"m","arguments":[1,2,3,4,5]})",
     "\"arguments\" has too many items"},
    {"kiv argument a fraction", R"({"type":"kiv","window":1,"method":"m","arguments":[1.5]})",
     "neither a text nor a 32-bit"},
    {"kiv argument over 32 bits",
     R"({"type":"kiv","window":1,"method":"m","arguments":[2147483648]})",
     "neither a text nor a 32-bit"},
    {"kiv argument under 32 bits",
     R"({"type":"kiv","window":1,"method":"m","arguments":[-2147483649]})",
     "neither a text nor a 32-bit"},
    {"kiv argument null", R"({"type":"kiv","window":1,"method":"m","arguments":[null]})",
     "neither a text nor a 32-bit"},
    {"kiv argument text too long",
     R"({"type":"kiv","window":1,"method":"m","arguments":[")" +
         std::string(kMaxKivTextBytes + 1, 'k') + R"("]})",
     "holds a text that is too long"},
    {"kiv session negative", R"({"type":"kiv","window":1,"method":"m","session":-2})",
     "\"session\" is out of range"},
    {"fold without texts", R"({"type":"fold"})", "\"texts\" is missing"},
    {"fold of one text", R"({"type":"fold","texts":"a"})", "\"texts\" is not a list"},
    {"fold of a number", R"({"type":"fold","texts":["a",1]})", "holds an item that is not a text"},
    {"fold of too many texts",
     R"({"type":"fold","texts":[)" + Repeated(R"("",)", kMaxFoldTexts) + R"(""]})",
     "\"texts\" has too many items"},
    {"fold of too many bytes in two texts",
     R"({"type":"fold","texts":[")" + std::string(kMaxFoldBytes / 2, 'f') + R"(",")" +
         std::string(kMaxFoldBytes / 2 + 1, 'f') + R"("]})",
     "\"texts\" is too long"},
};

// The decoder must give no request and a reason holding the expected words. The trace names the
// failing case, and the full reason is printed when it lacks them.
TEST(HostRequestDecoder, RefusesEveryBadMessageWithItsReason) {
    for (const BadMessage& bad : kBadMessages) {
        SCOPED_TRACE(bad.what);
        DecodedRequest decoded = DecodeRequest(bad.json);
        EXPECT_FALSE(decoded.request.has_value());
        EXPECT_NE(decoded.error.find(bad.error), std::string::npos) << decoded.error;
    }
}

// The longest address the store keeps whole is taken, counted in characters:
// 3999 two-byte characters are 7998 bytes of UTF-8 but 3999 stored bytes.
TEST(HostRequestDecoder, TakesAnAddressOfAsManyCharactersAsTheStoreKeeps) {
    // 15 characters of prefix plus kLongestPageAddress - 15 make exactly kLongestPageAddress
    // characters, one fewer than the refused case. The second address is made of two-byte
    // characters, so its bytes nearly double while its character count stays the same.
    for (const std::string& url :
         {"https://a.test/" + std::string(kLongestPageAddress - 15, 'a'),
          "https://a.test/" + Repeated("\u00e9", kLongestPageAddress - 15)}) {
        // Neither 'a' nor the two-byte character needs escaping, so the address goes into the JSON
        // text unchanged.
        DecodedRequest decoded = DecodeRequest(R"({"type":"page","window":1,"tab":2,"url":")" +
                                               url + R"(","title":"","html":""})");
        EXPECT_TRUE(decoded.request.has_value()) << decoded.error;
    }
}

TEST(HostRequestDecoder, KeepsTheIdOfARefusedMessageForTheAnswer) {
    // The page lacks tab, url, title and html, so it is refused. Its id is still read, so the
    // answer can name the request it refuses.
    DecodedRequest decoded = DecodeRequest(R"({"id":41,"type":"page","window":1})");
    ASSERT_FALSE(decoded.request.has_value());
    ASSERT_TRUE(decoded.id.has_value());
    EXPECT_EQ(*decoded.id, 41);
}

TEST(HostRequestDecoder, ReadsAPageWithItsTextsAsSent) {
    DecodedRequest decoded = DecodeRequest(
        R"({"id":7,"type":"page","window":3,"tab":9,"url":"http://a.test/é","title":"T\u00fcr",)"
        R"("html":"<body>x</body>","extra":[1]})");
    ASSERT_TRUE(decoded.request.has_value()) << decoded.error;
    const HostRequest& page = *decoded.request;
    EXPECT_EQ(page.type, RequestType::kPage);
    EXPECT_EQ(page.id, 7);
    EXPECT_EQ(page.window, 3);
    EXPECT_EQ(page.tab, 9);
    EXPECT_EQ(page.url, "http://a.test/\xC3\xA9");
    EXPECT_EQ(page.title, "T\xC3\xBCr");
    EXPECT_EQ(page.html, "<body>x</body>");
}

TEST(HostRequestDecoder, ReadsEachToolbarAction) {
    // A failed decode records its failure and hands back a default request, so the field checks
    // below fail without dereferencing an empty optional.
    auto decode = [](const std::string& fields) {
        DecodedRequest decoded = DecodeRequest(Toolbar(fields));
        EXPECT_TRUE(decoded.request.has_value()) << decoded.error;
        return decoded.request.value_or(HostRequest{});
    };
    EXPECT_EQ(decode(R"("action":"state")").action, ToolbarAction::kState);
    HostRequest key = decode(R"("action":"key","keyCode":13)");
    EXPECT_EQ(key.action, ToolbarAction::kKey);
    EXPECT_EQ(key.keyCode, 13);
    HostRequest edit = decode(R"("action":"edit","text":"ca","selectionStart":2,"selectionEnd":2)");
    EXPECT_EQ(edit.action, ToolbarAction::kEdit);
    EXPECT_EQ(edit.text, "ca");
    EXPECT_EQ(edit.selectionStart, 2);
    // 103 is taken as a toolbar button, where 104 in the bad messages is refused.
    HostRequest click = decode(R"("action":"click","button":103)");
    EXPECT_EQ(click.action, ToolbarAction::kClick);
    EXPECT_EQ(click.button, 103);
    HostRequest search = decode(R"("action":"search","text":"cat food")");
    EXPECT_EQ(search.action, ToolbarAction::kSearch);
    EXPECT_EQ(search.text, "cat food");
    // A window without an active tab (−1) is a toolbar all the same.
    DecodedRequest noTab =
        DecodeRequest(R"({"type":"toolbar","window":1,"tab":-1,"url":"","action":"state"})");
    // A toolbar is taken with tab -1 and an empty url, though a page with either one is refused.
    ASSERT_TRUE(noTab.request.has_value()) << noTab.error;
    EXPECT_EQ(noTab.request->tab, -1);
}

TEST(HostRequestDecoder, ReadsKivArgumentsInOrder) {
    // Both ends of the 32-bit range are taken, where one past each end is refused. A text between
    // the two numbers shows that a list may mix kinds and keeps its order.
    DecodedRequest decoded =
        DecodeRequest(R"({"type":"kiv","window":2,"session":5,"method":"set_cache_days",)"
                      R"("arguments":[-2147483648,"cats",2147483647]})");
    ASSERT_TRUE(decoded.request.has_value()) << decoded.error;
    const HostRequest& kiv = *decoded.request;
    EXPECT_EQ(kiv.method, "set_cache_days");
    EXPECT_EQ(kiv.session, 5);
    ASSERT_EQ(kiv.arguments.size(), 3u);
    // isText tells which member holds the argument: number for a number, text for a text.
    EXPECT_FALSE(kiv.arguments[0].isText);
    EXPECT_EQ(kiv.arguments[0].number, INT32_MIN);
    EXPECT_TRUE(kiv.arguments[1].isText);
    EXPECT_EQ(kiv.arguments[1].text, "cats");
    EXPECT_EQ(kiv.arguments[2].number, INT32_MAX);
}

TEST(HostRequestDecoder, ReadsTheWindowAndTabMessages) {
    // Tab 0 is the lowest tab taken, and windowClosed needs no tab at all.
    DecodedRequest closed = DecodeRequest(R"({"type":"tabClosed","window":1,"tab":0})");
    ASSERT_TRUE(closed.request.has_value()) << closed.error;
    EXPECT_EQ(closed.request->type, RequestType::kTabClosed);
    DecodedRequest window = DecodeRequest(R"({"type":"windowClosed","window":2147483647})");
    ASSERT_TRUE(window.request.has_value()) << window.error;
    // INT32_MAX is the top of window's range, where 4294967296 was refused.
    EXPECT_EQ(window.request->window, INT32_MAX);
    DecodedRequest flush = DecodeRequest(R"({"id":9007199254740992,"type":"flush","window":0})");
    ASSERT_TRUE(flush.request.has_value()) << flush.error;
    // The id 9007199254740992 is 2^53, taken as a whole number, where 18446744073709551615 (2^64 -
    // 1) was refused.
    EXPECT_EQ(flush.request->id, int64_t{1} << 53);
}

TEST(HostRequestDecoder, ReadsTheFindMessage) {
    // With only the required fields given, the others come out as their defaults: limit
    // kDefaultRankedResults, an empty site, since, until and offset 0, and remember false.
    DecodedRequest plain = DecodeRequest(R"({"id":4,"type":"find","window":3,"text":"vacuum"})");
    ASSERT_TRUE(plain.request.has_value()) << plain.error;
    EXPECT_EQ(plain.request->type, RequestType::kFind);
    EXPECT_EQ(plain.request->text, "vacuum");
    EXPECT_EQ(plain.request->limit, kDefaultRankedResults);
    EXPECT_EQ(plain.request->site, "");
    EXPECT_EQ(plain.request->since, 0);
    EXPECT_EQ(plain.request->until, 0);
    EXPECT_EQ(plain.request->offset, 0);
    EXPECT_FALSE(plain.request->remember);
    DecodedRequest all =
        DecodeRequest(R"({"type":"find","window":3,"text":"v","limit":1000,"site":"a.example",)"
                      R"("since":1800000000,"until":1900000000,"offset":40,"remember":true})");
    ASSERT_TRUE(all.request.has_value()) << all.error;
    EXPECT_EQ(all.request->offset, 40);
    EXPECT_EQ(all.request->until, 1900000000);
    EXPECT_EQ(all.request->limit, 1000);
    EXPECT_EQ(all.request->site, "a.example");
    EXPECT_EQ(all.request->since, 1800000000);
    EXPECT_TRUE(all.request->remember);
}

// A fold needs no window; its texts come in order, up to the limits.
TEST(HostRequestDecoder, ReadsTheFoldMessageUpToItsLimits) {
    // A fold is taken with no window field. Non-Latin and empty texts come back in the order sent.
    DecodedRequest plain = DecodeRequest(R"({"id":5,"type":"fold","texts":["Москва","","東"]})");
    ASSERT_TRUE(plain.request.has_value()) << plain.error;
    EXPECT_EQ(plain.request->type, RequestType::kFold);
    EXPECT_EQ(plain.request->texts, (std::vector<std::string>{"Москва", "", "東"}));
    DecodedRequest most =
        DecodeRequest(R"({"type":"fold","texts":[)" + Repeated(R"("",)", kMaxFoldTexts - 2) +
                      R"(")" + std::string(kMaxFoldBytes, 'f') + R"(",""]})");
    ASSERT_TRUE(most.request.has_value()) << most.error;
    EXPECT_EQ(most.request->texts.size(), kMaxFoldTexts);
}

}  // namespace
