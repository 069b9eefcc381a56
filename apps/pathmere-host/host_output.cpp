// The host's messages to the extension (see host_output.h).
#include "apps/pathmere-host/host_output.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// The id is added only when the request carried one; navigate and stop pass none.
Json Message(const char* type, std::optional<int64_t> id) {
    Json message = {{"type", type}};
    if (id) message["id"] = *id;
    return message;
}

// Compact form with non-ASCII left unescaped: the size checks below measure this same text.
std::string Text(const Json& message) {
    // Bytes that are not UTF-8 become U+FFFD rather than failing the dump.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// text cut to at most bytes, not inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes) {
    // Otherwise bytes is below size, so text[bytes], the first byte dropped, exists. Stepping back
    // over continuation bytes (10xxxxxx) puts the cut before a lead byte: "aé" (61 C3 A9) cut to 2
    // finds A9, steps to 1 and keeps "a".
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

}  // namespace

void CHostOutput::Error(std::optional<int64_t> id, const std::string& text) {
    Json message = Message("error", id);
    // Bounds the error text whatever it quotes, so an error answer stays well under the message
    // cap.
    message["error"] = CutUtf8(text, 4096);
    m_writer.Write(Text(message));
}

void CHostOutput::ToolbarState(std::optional<int64_t> id, int32_t window, const std::string& text,
                               int selectionStart, int selectionEnd) {
    Json message = Message("toolbar", id);
    message["window"] = window;
    message["text"] = text;
    message["selectionStart"] = selectionStart;
    message["selectionEnd"] = selectionEnd;
    // A false from Write means the frame was not sent; the request is then still answered, with an
    // error carrying the same id.
    if (!m_writer.Write(Text(message))) Error(id, "the toolbar's state does not fit a message");
}

void CHostOutput::Navigate(int32_t window, int32_t tab, const std::string& url, bool statusPage) {
    Json message = Message("navigate", std::nullopt);
    message["window"] = window;
    message["tab"] = tab;
    message["url"] = url;
    message["statusPage"] = statusPage;
    if (!m_writer.Write(Text(message))) Error(std::nullopt, "an address does not fit a message");
}

void CHostOutput::Stop(int32_t window, int32_t tab) {
    Json message = Message("stop", std::nullopt);
    message["window"] = window;
    message["tab"] = tab;
    m_writer.Write(Text(message));
}

void CHostOutput::KivNumber(std::optional<int64_t> id, int32_t number) {
    Json message = Message("kiv", id);
    message["result"] = number;
    m_writer.Write(Text(message));
}

void CHostOutput::KivText(std::optional<int64_t> id, const std::string& text) {
    Json message = Message("kiv", id);
    message["result"] = text;
    std::string whole = Text(message);
    if (whole.size() <= kMaxOutgoingBytes) {
        m_writer.Write(whole);
        return;
    }
    // Escaping can grow a text up to six times; cut until it fits.
    size_t keep = text.size();
    // Each pass scales keep by the last overshoot, aiming 256 bytes under the cap to leave room
    // for the other fields. If the cap is 1,048,576, a 2,000,000-byte text in a 2,000,100-byte
    // message keeps 2,000,000 × 1,048,320 / 2,000,100 = 1,048,267 bytes. At keep 0 an empty text
    // marked truncated is sent.
    do {
        keep = keep * (kMaxOutgoingBytes - 256) / whole.size();
        message["result"] = CutUtf8(text, keep);
        message["truncated"] = true;
        whole = Text(message);
    } while (whole.size() > kMaxOutgoingBytes && keep > 0);
    m_writer.Write(whole);
}

void CHostOutput::KivNothing(std::optional<int64_t> id) {
    Json message = Message("kiv", id);
    message["result"] = nullptr;
    m_writer.Write(Text(message));
}

void CHostOutput::Flushed(std::optional<int64_t> id, int32_t window, int32_t notSaved) {
    Json message = Message("flushed", id);
    message["window"] = window;
    message["notSaved"] = notSaved;
    m_writer.Write(Text(message));
}

void CHostOutput::Summary(std::optional<int64_t> id, int32_t window, const StoreSummary& summary) {
    Json message = Message("summary", id);
    message["window"] = window;
    message["dataFolder"] = summary.dataFolder;
    message["bytes"] = summary.bytes;
    message["oldestCapture"] = summary.oldestCapture;
    message["newestCapture"] = summary.newestCapture;
    if (!m_writer.Write(Text(message))) Error(id, "the data folder's name does not fit a message");
}

void CHostOutput::Ranked(std::optional<int64_t> id, int32_t window, int32_t matched,
                         const std::vector<RankedResult>& results) {
    Json message = Message("ranked", id);
    message["window"] = window;
    message["matched"] = matched;
    Json list = Json::array();
    // 256 bytes are set aside for the envelope (type, id, window, matched). Each item adds its
    // compact size plus one for its comma, and the first item that would pass the cap ends the
    // list, so later results are dropped even when they are smaller.
    size_t bytes = 256;
    for (const RankedResult& result : results) {
        Json item = {{"address", result.address},
                     {"title", result.title},
                     {"captured", result.captured},
                     {"score", result.score}};
        bytes += Text(item).size() + 1;
        if (bytes > kMaxOutgoingBytes) break;
        list.push_back(std::move(item));
    }
    message["results"] = std::move(list);
    // If the assembled message still does not fit, the request is answered with an error instead.
    if (!m_writer.Write(Text(message))) Error(id, "the ranked list does not fit a message");
}

void CHostOutput::Folded(std::optional<int64_t> id, const std::vector<std::string>& texts) {
    Json list = Json::array();
    // Every byte of 0x80 or above, lead or continuation, becomes its own blank, so "é" gives two
    // blanks and each text keeps its byte length.
    for (std::string text : texts) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) >= 0x80) c = ' ';
        list.push_back(std::move(text));
    }
    Json message = Message("folded", id);
    message["texts"] = std::move(list);
    if (!m_writer.Write(Text(message))) Error(id, "the folded texts do not fit a message");
}
