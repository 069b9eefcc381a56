// ICU's transliterator through a pool of copies, and NFC (see
// transliteration.h).
#include "platform/transliteration.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The transliterators of the process: one built from the rules, and the idle
// copies that callers take and give back.
class CTransliteratorPool {
  public:
    std::unique_ptr<icu::Transliterator> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_idle.empty()) {
            std::unique_ptr<icu::Transliterator> t = std::move(m_idle.back());
            m_idle.pop_back();
            return t;
        }
        if (!m_built) {
            m_built = true;
            UErrorCode status = U_ZERO_ERROR;
            m_original.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII",
                                                                 UTRANS_FORWARD, status));
            if (U_FAILURE(status)) m_original.reset();
        }
        return std::unique_ptr<icu::Transliterator>(m_original ? m_original->clone() : nullptr);
    }

    void GiveBack(std::unique_ptr<icu::Transliterator> t) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_idle.push_back(std::move(t));
    }

  private:
    std::mutex m_lock;
    bool m_built = false;
    std::unique_ptr<icu::Transliterator> m_original;
    std::vector<std::unique_ptr<icu::Transliterator>> m_idle;
};

CTransliteratorPool& Pool() {
    static CTransliteratorPool pool;
    return pool;
}

icu::UnicodeString IcuText(std::u16string_view text) {
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

bool TransliterateToLatin(std::u16string_view text, std::u16string& out) {
    if (text.size() > 0x7FFFFFFFu) return false;
    std::unique_ptr<icu::Transliterator> t = Pool().Take();
    if (!t) return false;
    icu::UnicodeString work = IcuText(text);
    t->transliterate(work);
    Pool().GiveBack(std::move(t));
    out.append(work.getBuffer(), static_cast<size_t>(work.length()));
    return true;
}

std::u16string ComposeCanonical(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || text.size() > 0x7FFFFFFFu) return std::u16string(text);
    icu::UnicodeString composed = nfc->normalize(IcuText(text), status);
    if (U_FAILURE(status)) return std::u16string(text);
    return std::u16string(composed.getBuffer(), static_cast<size_t>(composed.length()));
}
