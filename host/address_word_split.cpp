// The words a page's capture takes from its address (store/address_words.h),
// split and formed as the capture does it (browser/page_text.h).
#include <string>
#include <vector>

#include "browser/page_text.h"
#include "store/address_words.h"

namespace {

class CFormCollector final : public IPageWordSink {
  public:
    explicit CFormCollector(std::vector<std::string>* words) : m_words(words) {}
    bool AddPageWord(const char* word, int length) override {
        return AddPageWordForms(word, length, [this](const char* w, int n) {
            m_words->emplace_back(w, static_cast<size_t>(n));
            return true;
        });
    }

  private:
    std::vector<std::string>* m_words;
};

void SplitAddressWords(const std::string& address, std::vector<std::string>* words) {
    CFormCollector collector(words);
    SplitWords(address.data(), address.size(), collector);
}

}  // namespace

AddressWordSplit g_addressWords = &SplitAddressWords;
