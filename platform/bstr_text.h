// BSTR helpers for the boundaries where UTF-16 text crosses into or out of
// the system: views, conversions to and from the 8-bit code page and UTF-8,
// and CBstr, a scoped owner. A null BSTR is the empty text. Safe for
// concurrent use (each BSTR belongs to one caller).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/com_base.h"

// The characters of text (none for a null BSTR). Valid while text lives.
std::u16string_view BstrView(BSTR text);

// New BSTRs, owned by the caller (SysFreeString). Null only when memory runs
// out. An empty input gives an empty, non-null BSTR.
BSTR BstrFromUtf16(std::u16string_view text);
BSTR BstrFromAnsi(std::string_view text);
BSTR BstrFromUtf8(std::string_view text);

// Conversions of a BSTR's whole length (embedded zero characters included).
std::string BstrToAnsi(BSTR text);
std::string BstrToUtf8(BSTR text);

// Owns one BSTR and frees it when destroyed or replaced.
class CBstr {
  public:
    CBstr() = default;
    explicit CBstr(BSTR adopt) : m_text(adopt) {}
    ~CBstr() { SysFreeString(m_text); }
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    CBstr(CBstr&& other) noexcept : m_text(other.Detach()) {}
    CBstr& operator=(CBstr&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    // Frees the held text and gives the slot for an out parameter.
    BSTR* Receive() {
        Reset(nullptr);
        return &m_text;
    }
    void Reset(BSTR adopt) {
        SysFreeString(m_text);
        m_text = adopt;
    }
    // Gives up ownership; the caller frees the result.
    BSTR Detach() {
        BSTR t = m_text;
        m_text = nullptr;
        return t;
    }
    BSTR Get() const { return m_text; }
    std::u16string_view View() const { return BstrView(m_text); }
    size_t Length() const { return SysStringLen(m_text); }
    bool IsEmpty() const { return Length() == 0; }

  private:
    BSTR m_text = nullptr;
};
