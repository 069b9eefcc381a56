// Page capture from HTML to words: the bytes as 8-bit HTML and as UTF-16
// HTML, walked into a page's word set as capture does.
#include <cstdint>
#include <string>

#include "browser/page_text.h"
#include "dictionary/dictionary.h"

namespace {

class CDictionarySink : public IPageWordSink {
  public:
    bool AddPageWord(const char* word, int length) override {
        return AddPageWordForms(word, length, [this](const char* w, int n) {
            return m_words.AddWord(PageMask::Single(0), w, n);
        });
    }
    CDictionary m_words;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDictionarySink eight;
    StripHtmlText(reinterpret_cast<const char*>(data), size, eight);
    std::u16string wide(size / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    CDictionarySink sixteen;
    StripHtml(wide, sixteen);
    return 0;
}
