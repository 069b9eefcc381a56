// ICU's transliterator through a pool of copies, and NFC (see
// transliteration.h).
//
// ICU is loaded on first use, not with the module: its libraries are large,
// and their loading (mapping and relocating them) was a third of the start
// of every process that loads the module, while most texts are ASCII and
// never reach ICU. Its C functions are looked up under the names of the
// version built against (ICU renames each function with its version).
#include "platform/transliteration.h"

#include <unicode/unorm2.h>
#include <unicode/utrans.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dynamic_library.h"

namespace {

#define PATHMERE_ICU_TEXT(x) #x
// The exported name of an ICU function: its name with the version suffix.
#define PATHMERE_ICU_NAME(f) PATHMERE_ICU_TEXT(f)

// The ICU functions used here, or all null when ICU cannot be loaded.
struct IcuFunctions {
    decltype(&utrans_openU) openTransliterator = nullptr;
    decltype(&utrans_clone) cloneTransliterator = nullptr;
    decltype(&utrans_close) closeTransliterator = nullptr;
    decltype(&utrans_transUChars) transliterate = nullptr;
    decltype(&unorm2_getNFCInstance) nfcInstance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;

    bool Loaded() const { return normalize != nullptr; }
};

template <typename Function>
bool LookUp(platform::CDynamicLibrary& library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(library.Symbol(name));
    return *function != nullptr;
}

IcuFunctions LoadIcu() {
    // The internationalisation library brings the common one it depends on;
    // symbols are looked up in both.
    platform::CDynamicLibrary library;
    if (!library.Open("libicui18n.so." U_ICU_VERSION_SHORT)) return {};
    IcuFunctions f;
    const bool all = LookUp(library, PATHMERE_ICU_NAME(utrans_openU), &f.openTransliterator) &&
                     LookUp(library, PATHMERE_ICU_NAME(utrans_clone), &f.cloneTransliterator) &&
                     LookUp(library, PATHMERE_ICU_NAME(utrans_close), &f.closeTransliterator) &&
                     LookUp(library, PATHMERE_ICU_NAME(utrans_transUChars), &f.transliterate) &&
                     LookUp(library, PATHMERE_ICU_NAME(unorm2_getNFCInstance), &f.nfcInstance) &&
                     LookUp(library, PATHMERE_ICU_NAME(unorm2_normalize), &f.normalize);
    if (!all) return {};
    // Loaded for the rest of the process: the pool's transliterators are
    // closed by the static destructors, which may run after any unload.
    library.KeepLoaded();
    return f;
}

const IcuFunctions& Icu() {
    static const IcuFunctions functions = LoadIcu();
    return functions;
}

struct TransliteratorCloser {
    void operator()(UTransliterator* t) const { Icu().closeTransliterator(t); }
};
using Transliterator = std::unique_ptr<UTransliterator, TransliteratorCloser>;

// The transliterators of the process: one built from the rules, and the idle
// copies that callers take and give back.
class CTransliteratorPool {
  public:
    Transliterator Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_idle.empty()) {
            Transliterator t = std::move(m_idle.back());
            m_idle.pop_back();
            return t;
        }
        if (!m_built) {
            m_built = true;
            const IcuFunctions& icu = Icu();
            if (icu.Loaded()) {
                UErrorCode status = U_ZERO_ERROR;
                m_original.reset(icu.openTransliterator(
                    u"Any-Latin; Latin-ASCII", -1, UTRANS_FORWARD, nullptr, 0, nullptr, &status));
                if (U_FAILURE(status)) m_original.reset();
            }
        }
        if (!m_original) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        Transliterator copy(Icu().cloneTransliterator(m_original.get(), &status));
        if (U_FAILURE(status)) copy.reset();
        return copy;
    }

    void GiveBack(Transliterator t) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_idle.push_back(std::move(t));
    }

  private:
    // Guards the members below. Order (docs/locking.md): a leaf, taken by
    // whatever folds words, with or without the store mutex held; under it
    // only ICU is called (to build or copy a transliterator), never code
    // that takes another lock of ours. Transliterating runs unlocked.
    std::mutex m_lock;
    bool m_built = false;
    Transliterator m_original;
    std::vector<Transliterator> m_idle;
};

CTransliteratorPool& Pool() {
    // Process-wide, with a lock of its own (see m_lock).
    static CTransliteratorPool pool;
    return pool;
}

constexpr size_t kLongestText = 0x7FFFFFFF;

// Room for text grown to about four times its length, within ICU's lengths.
int32_t FirstCapacity(size_t length) {
    return static_cast<int32_t>(std::min<size_t>(kLongestText, 4 * length + 16));
}

// Transliterates text into out; false when ICU failed.
bool TransliterateWith(UTransliterator* t, std::u16string_view text, std::u16string& out) {
    const auto length = static_cast<int32_t>(text.size());
    int32_t capacity = FirstCapacity(text.size());
    // Once more with the room asked for when the first buffer was too small.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::u16string buffer(static_cast<size_t>(capacity), u'\0');
        std::copy(text.begin(), text.end(), buffer.begin());
        int32_t resultLength = length, limit = length;
        UErrorCode status = U_ZERO_ERROR;
        Icu().transliterate(t, buffer.data(), &resultLength, capacity, 0, &limit, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && resultLength > capacity) {
            capacity = resultLength;
            continue;
        }
        if (U_FAILURE(status)) return false;
        out.append(buffer.data(), static_cast<size_t>(resultLength));
        return true;
    }
    return false;
}

}  // namespace

bool TransliterateToLatin(std::u16string_view text, std::u16string& out) {
    if (text.size() > kLongestText) return false;
    Transliterator t = Pool().Take();
    if (!t) return false;
    const bool done = TransliterateWith(t.get(), text, out);
    Pool().GiveBack(std::move(t));
    return done;
}

std::u16string ComposeCanonical(std::u16string_view text) {
    const IcuFunctions& icu = Icu();
    if (!icu.Loaded() || text.size() > kLongestText) return std::u16string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = icu.nfcInstance(&status);
    if (U_FAILURE(status)) return std::u16string(text);
    const auto length = static_cast<int32_t>(text.size());
    int32_t capacity = FirstCapacity(text.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::u16string composed(static_cast<size_t>(capacity), u'\0');
        status = U_ZERO_ERROR;
        const int32_t composedLength =
            icu.normalize(nfc, text.data(), length, composed.data(), capacity, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && composedLength > capacity) {
            capacity = composedLength;
            continue;
        }
        if (U_FAILURE(status)) break;
        composed.resize(static_cast<size_t>(composedLength));
        return composed;
    }
    return std::u16string(text);
}
