// BSTR views and conversions (see bstr_text.h).
#include "platform/bstr_text.h"

#include "platform/code_page.h"
#include "platform/text_codec.h"

std::u16string_view BstrView(BSTR text) {
    if (!text) return {};
    return std::u16string_view(text, SysStringLen(text));
}

BSTR BstrFromUtf16(std::u16string_view text) {
    if (text.size() > 0x7FFFFFFFu) return nullptr;
    static const OLECHAR kEmpty[1] = {0};
    return SysAllocStringLen(text.empty() ? kEmpty : text.data(),
                             static_cast<uint32_t>(text.size()));
}

BSTR BstrFromAnsi(std::string_view text) { return BstrFromUtf16(AnsiToUtf16(text)); }

BSTR BstrFromUtf8(std::string_view text) {
    // Decoded straight into the BSTR, which has room for one unit per byte
    // (the most decoding gives), then cut to the units written.
    if (text.size() > 0x7FFFFFFFu) return nullptr;
    BSTR out = SysAllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
    if (!out) return nullptr;
    return SysTruncateString(out, static_cast<uint32_t>(DecodeUtf8(text, out)));
}

std::string BstrToAnsi(BSTR text) { return Utf16ToAnsi(BstrView(text)); }

std::string BstrToUtf8(BSTR text) { return Utf16ToUtf8(BstrView(text)); }
