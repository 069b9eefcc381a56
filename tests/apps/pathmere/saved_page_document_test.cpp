// The command line's reading of saved pages: for a table of small pages, the
// title and body outer HTML are what headless Chromium's document gives for
// the same file (document.title, document.body.outerHTML, scripts off), and
// hostile input is read without harm.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "apps/pathmere/saved_page.h"
#include "platform/text_codec.h"

namespace {

// Decodes the bytes with DecodePageText, which picks the encoding, then parses the result with the
// address "a:b". A refusal counts as a nonfatal failure that shows its reason, and the page comes
// back as it stands.
LoadedPage Read(std::string_view bytes) {
    LoadedPage page;
    std::string reason, decoded;
    EXPECT_TRUE(ReadDocument(DecodePageText(bytes, &decoded), u"a:b", &page, &reason)) << reason;
    return page;
}

// One case: its input bytes, then the expected title and body outer HTML in UTF-8. An empty title
// is expected where the document gives none.
struct DocumentCase {
    const char* what;
    const char* html;
    const char* title;
    const char* body;
};

// Each expected title and body was taken from the browser for the same bytes.
const DocumentCase kCases[] = {
    {"references",
     "<title>caf&eacute; &amp; b&#39;accept&#39; &notit; &#x1F600;</title><body><p "
     "class=\"a&quot;b &lt;c&gt;\" data-x='caf&eacute;&amp'>b&#39;accept&#39; &copy 1&lt;2 &AMP; "
     "&unknown; &#0; &#x110000;</p>",
     "caf\xC3\xA9 & b'accept' \xC2\xACit; \xF0\x9F\x98\x80",
     "<body><p class=\"a&quot;b &lt;c&gt;\" data-x=\"caf\xC3\xA9&amp;\">b'accept' \xC2\xA9 1&lt;2 "
     "&amp; &amp;unknown; \xEF\xBF\xBD \xEF\xBF\xBD</p></body>"},
    {"nbsp", "<body><p>after\xC2\xA0 &nbsp;&nbsp;<a title=\"x\xC2\xA0y\">z</a></p></body>", "",
     "<body><p>after&nbsp; &nbsp;&nbsp;<a title=\"x&nbsp;y\">z</a></p></body>"},
    {"missing body", "<html><head><title>No body</title></head>orphaned <b>paragraph</b></html>",
     "No body", "<body>orphaned <b>paragraph</b></body>"},
    {"bare text", "just words here", "", "<body>just words here</body>"},
    {"empty", "", "", "<body></body>"},
    {"unclosed elements", "<body><div><p>one<p>two<li>three<b>bold<i>both</b>italic", "",
     "<body><div><p>one</p><p>two</p><li>three<b>bold<i>both</i></b><i>italic</i></li></div></"
     "body>"},
    {"text after html", "<html><body><p>inside</p></body></html>\n<p>after the end</p> trailing",
     "", "<body><p>inside</p>\n<p>after the end</p> trailing</body>"},
    {"title inside body", "<body><p>x</p><title>Late  title</title><title>second</title></body>",
     "Late title", "<body><p>x</p><title>Late  title</title><title>second</title></body>"},
    {"scripts and styles",
     "<head><script>var s='<body>decoy';</script><style>p>b{}</style></head><body><script>if (a<b "
     "&& c>d) "
     "x='</p>';</script><style>a&amp;b</style><p>genuine</p><xmp><i>&amp;</i></"
     "xmp><textarea>\n<t>&amp;</textarea></body>",
     "",
     "<body><script>if (a<b && c>d) "
     "x='</p>';</script><style>a&amp;b</style><p>genuine</p><xmp><i>&amp;</i></"
     "xmp><textarea>&lt;t&gt;&amp;</textarea></body>"},
    {"comments", "<!-- before --><body><!-- in <body> & --><p>a<!---->b</p><!-- unclosed", "",
     "<body><!-- in <body> & --><p>a<!---->b</p><!-- unclosed--></body>"},
    {"template",
     "<body><template><tr><td>cell</td></tr></template><template><p>para</template></body>", "",
     "<body><template><tr><td>cell</td></tr></template><template><p>para</p></template></body>"},
    {"tables restructured",
     "<body><table><tr><td>a</td></tr>stray<div>foster</div><caption>cap</caption><td>b</table></"
     "body>",
     "",
     "<body>stray<div>foster</div><table><tbody><tr><td>a</td></tr></tbody><caption>cap</"
     "caption><tbody><tr><td>b</td></tr></tbody></table></body>"},
    {"frameset",
     "<html><head><title>Frames</title></head><frameset cols=\"50%,50%\"><frame "
     "src=\"a.html\"><frame src=\"b.html\"></frameset></html>",
     "Frames",
     "<frameset cols=\"50%,50%\"><frame src=\"a.html\"><frame src=\"b.html\"></frameset>"},
    {"svg and mathml",
     "<body><svg viewbox=\"0 0 1 1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><title>svg "
     "title</title><clippath id=c><rect/></clippath><a "
     "xlink:href=\"#c\">t</a><foreignobject><p>html in "
     "svg</p></foreignobject></svg><math><mi>x</mi><annotation-xml "
     "encoding=\"text/html\"><b>y</b></annotation-xml></math></body>",
     "",
     "<body><svg viewBox=\"0 0 1 1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><title>svg "
     "title</title><clipPath id=\"c\"><rect></rect></clipPath><a "
     "xlink:href=\"#c\">t</a><foreignObject><p>html in "
     "svg</p></foreignObject></svg><math><mi>x</mi><annotation-xml "
     "encoding=\"text/html\"><b>y</b></annotation-xml></math></body>"},
    {"void and unknown elements",
     "<body><br><img src=\"a.png\" alt=\"A\"><input disabled><hr/><wbr><my-widget "
     "Data-Y=\"1\">w</my-widget><br></br><P>upper</P></body>",
     "",
     "<body><br><img src=\"a.png\" alt=\"A\"><input disabled=\"\"><hr><wbr><my-widget "
     "data-y=\"1\">w</my-widget><br><br><p>upper</p></body>"},
    {"pre and line ends", "<body><pre>\n\nfirst</pre><listing>\nl</listing>\r\na\rb\r\n</body>", "",
     "<body><pre>\nfirst</pre><listing>l</listing>\na\nb\n</body>"},
    {"noscript",
     "<head><noscript><style>x</style></noscript></head><body><noscript><p>no "
     "<i>scripts</i></p></noscript></body>",
     "", "<body><noscript><p>no <i>scripts</i></p></noscript></body>"},
    {"doctype and head whitespace",
     "<!DOCTYPE html>\n<html>\n<head>\n<title>\n  Spaced\tout \n title </title>\n</head>\n<body "
     "class=\"b\">\n<p>x</p>\n</body>\n</html>\n",
     "Spaced out title", "<body class=\"b\">\n<p>x</p>\n\n\n</body>"},
    {"forms closed after whitespace",
     "<body><form>\r\n  <input>\r\n  </form>\n  <p>x</p><form><b>y</b> </form> z</body>", "",
     "<body><form>\n  <input>\n  </form>\n  <p>x</p><form><b>y</b> </form> z</body>"},
};

// Title and body come back as UTF-16 and are compared as UTF-8; the address given to Read must
// reach the page as it is.
TEST(SavedPageDocument, TitleAndBodyAsTheBrowserGivesThem) {
    for (const DocumentCase& c : kCases) {
        SCOPED_TRACE(c.what);
        LoadedPage page = Read(c.html);
        EXPECT_EQ(Utf16ToUtf8(page.title), c.title);
        EXPECT_EQ(Utf16ToUtf8(page.bodyHtml.View()), c.body);
        EXPECT_EQ(page.address, u"a:b");
    }
}

// The page's bytes are decoded before parsing: a Windows-1252 page's
// non-breaking space and its references come out the same as UTF-8's.
TEST(SavedPageDocument, DecodedBeforeParsing) {
    // The three inputs are Windows-1252 bytes, UTF-8 declared by a meta charset, and UTF-8 with a
    // byte order mark and references. All three must give the same paragraph.
    const std::string expected = "<body><p>caf\xC3\xA9&nbsp;&amp; \xE2\x82\xAC</p></body>";
    for (const char* bytes :
         {"<p>caf\xE9\xA0&amp; \x80", "<meta charset=utf-8><p>caf\xC3\xA9\xC2\xA0&amp; &euro;",
          "\xEF\xBB\xBF<p>caf&#233;&nbsp;&amp; \xE2\x82\xAC"}) {
        SCOPED_TRACE(bytes);
        LoadedPage page = Read(bytes);
        std::string body = Utf16ToUtf8(page.bodyHtml.View());
        // substr(6, size - 13) drops "<body>" (6 bytes) and "</body>" (7 bytes), leaving just
        // "<p>café&nbsp;&amp; €</p>" to look for inside whatever body each input yields.
        EXPECT_NE(body.find(expected.substr(6, expected.size() - 13)), std::string::npos) << body;
    }
}

// Deep nesting, unclosed markup and bytes that are not UTF-8 are read
// without exhausting the stack or crashing; markup nested so deeply that
// parsing it would take minutes is refused at once with a reason.
TEST(SavedPageDocument, HostileMarkup) {
    // 20000 nested spans must still parse, and the innermost text must come out closed by its
    // span.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<span>";
    deep += "bottom";
    EXPECT_NE(Utf16ToUtf8(Read(deep).bodyHtml.View()).find("bottom</span>"), std::string::npos);

    std::string tables;
    // Each repeat opens a table, a row, a cell, b and i; the output must start with the first
    // table and the tbody the parser adds.
    for (int i = 0; i < 5000; ++i) tables += "<table><tr><td><b><i>";
    EXPECT_EQ(Utf16ToUtf8(Read(tables).bodyHtml.View()).rfind("<body><table><tbody><tr><td>", 0),
              0u);

    // Not UTF-8, so the page reads as Windows-1252; given to the parser as it
    // is, each bad sequence reads as U+FFFD.
    std::string broken = "<title>\xFF\xFE</title><p a=\"\xC0\x80\">\xED\xA0\x80<!--";
    // Through Read the bytes are decoded first, so each of the two title bytes becomes one
    // character of its own.
    EXPECT_EQ(Utf16ToUtf8(Read(broken).title), "\xC3\xBF\xC3\xBE");
    LoadedPage page;
    std::string reason;
    // Here the bytes go to ReadDocument undecoded, so each invalid byte of the title reads as
    // U+FFFD, giving two replacement characters.
    ASSERT_TRUE(ReadDocument(broken, u"a:b", &page, &reason));
    EXPECT_EQ(Utf16ToUtf8(page.title), "\xEF\xBF\xBD\xEF\xBF\xBD");

    std::string deeper;
    // 100000 div and span pairs, 200000 open elements. ReadDocument must return false with this
    // exact reason rather than parse.
    for (int i = 0; i < 100000; ++i) deeper += "<div><span>";
    EXPECT_FALSE(ReadDocument(deeper, u"a:b", &page, &reason));
    EXPECT_EQ(reason, "markup nested too deeply to read as a page");
}

// Pages cut and spliced at random from the table's pages: every one is read,
// and its body is a body or frameset element, written whole. (Run under the
// sanitizers, this checks the serializer against every tree shape the
// parser makes of broken markup.)
TEST(SavedPageDocument, RandomlyBrokenPages) {
    // A fixed seed makes every run build the same pages, so a failure repeats with the same input.
    std::mt19937 random(20261216);
    const std::string pieces[] = {"<",
                                  ">",
                                  "</",
                                  "&",
                                  "&#",
                                  ";",
                                  "\"",
                                  "'",
                                  "=",
                                  "<!--",
                                  "-->",
                                  "<table>",
                                  "<td>",
                                  "<svg>",
                                  "<math>",
                                  "<template>",
                                  "</body>",
                                  "<frameset>",
                                  "<select>",
                                  "<p>",
                                  "\xC2\xA0",
                                  "\r\n",
                                  std::string(1, '\0')};
    // The number of table cases, used to pick a random starting page.
    const size_t count = sizeof kCases / sizeof kCases[0];
    for (int round = 0; round < 3000; ++round) {
        std::string page = kCases[random() % count].html;
        // One to six edits per page. An edit erases 1 to 8 bytes in about a third of draws (erase
        // stops at the string's end), and otherwise it inserts one piece, which may be a null
        // byte.
        for (int edit = 0, edits = 1 + static_cast<int>(random() % 6); edit < edits; ++edit) {
            // at may equal the size, so an insert can append; an empty page only ever takes
            // inserts at 0.
            size_t at = page.empty() ? 0 : random() % (page.size() + 1);
            if (random() % 3 == 0 && at < page.size())
                page.erase(at, 1 + random() % 8);
            else
                page.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]);
        }
        LoadedPage read;
        std::string reason;
        ASSERT_TRUE(ReadDocument(page, u"a:b", &read, &reason)) << page;
        std::string body = Utf16ToUtf8(read.bodyHtml.View());
        // A body must start with "<body" and end with "</body>". The size of at least 13, the
        // length of "<body></body>", keeps the compare at size - 7 inside the string. Otherwise
        // the page must have become a whole frameset.
        bool whole = (body.rfind("<body", 0) == 0 && body.size() >= 13 &&
                      body.compare(body.size() - 7, 7, "</body>") == 0) ||
                     (body.rfind("<frameset", 0) == 0 &&
                      body.compare(body.size() - 11, 11, "</frameset>") == 0);
        EXPECT_TRUE(whole) << page << "\n" << body;
    }
}

}  // namespace

namespace {

// The first part of a longer text ends before a character cut short: a UTF-8
// sequence of 2, 3 or 4 bytes, or the odd byte of UTF-16 text.
TEST(SavedPageCut, WholeCharactersDropsOnlyAnIncompleteLastCharacter) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t whole;
    };
    // whole is how many leading bytes are kept. "a\xE2\x82" is an 'a' followed by 2 of a 3-byte
    // sequence, so 1 byte stays. Stray continuation bytes start no sequence, so both are kept. The
    // UTF-16 case is 5 bytes, mark included, so the odd fifth byte is dropped, giving 4.
    const Case cases[] = {
        {"ASCII", "abc", 3},
        {"a whole 2-byte sequence", "a\xC3\xA9", 3},
        {"half a 2-byte sequence", "a\xC3", 1},
        {"2 of 3 bytes", "a\xE2\x82", 1},
        {"a whole 3-byte sequence", "a\xE2\x82\xAC", 4},
        {"3 of 4 bytes", "ab\xF0\x9F\x98", 2},
        {"a whole 4-byte sequence", "ab\xF0\x9F\x98\x80", 6},
        {"stray continuation bytes stay", "\x80\x80", 2},
        {"UTF-16 with its mark, odd",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         4},
        {"empty", "", 0},
    };
    // WholeCharacters takes the bytes and returns that count for each case.
    for (const Case& c : cases) EXPECT_EQ(WholeCharacters(c.bytes), c.whole) << c.what;
}

}  // namespace
