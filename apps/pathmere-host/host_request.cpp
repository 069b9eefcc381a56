// Decoding and checking the extension's messages (see host_request.h).
#include "apps/pathmere-host/host_request.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "services/public_names.h"

namespace {

using Json = nlohmann::json;

// Every whole number up to 2^53 is exact in a JavaScript number, so ids, session numbers and times
// the extension sends come through unchanged.
constexpr int64_t kLargestId = int64_t{1} << 53;

// Reads the fields of one message; the first problem ends the reading and
// is kept as the error. Texts are moved out of the message, not copied (a
// page's body is most of its message), so each field is read once.
class CFieldReader {
  public:
    // Holds a reference to the parsed message, which must outlive the reader; because Text moves
    // strings out of it, a text field read twice is empty the second time.
    explicit CFieldReader(Json& object) : m_object(object) {}

    // Floats such as 1.5 are refused. nlohmann keeps non-negative integers as unsigned, and one
    // above INT64_MAX (say 2^63) would wrap in get<int64_t>, so it is refused before the range
    // check.
    bool Integer(const char* name, int64_t low, int64_t high, int64_t* out) {
        const Json* value = Find(name);
        if (!value) return false;
        if (!value->is_number_integer()) return Fail(name, "is not a whole number");
        if (value->is_number_unsigned() &&
            value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Fail(name, "is out of range");
        int64_t number = value->get<int64_t>();
        if (number < low || number > high) return Fail(name, "is out of range");
        *out = number;
        return true;
    }
    // The narrowing cast is exact because every caller here passes low and high within int32.
    bool Int32(const char* name, int64_t low, int64_t high, int32_t* out) {
        int64_t number = 0;
        if (!Integer(name, low, high, &number)) return false;
        *out = static_cast<int32_t>(number);
        return true;
    }
    bool Text(const char* name, size_t maxBytes, std::string* out) {
        Json* value = Find(name);
        if (!value) return false;
        if (!value->is_string()) return Fail(name, "is not a text");
        std::string& text = value->get_ref<std::string&>();
        if (text.size() > maxBytes) return Fail(name, "is too long");
        *out = std::move(text);
        return true;
    }
    // Records "is missing", so optional fields are tested with Has first, which records nothing.
    Json* Find(const char* name) {
        auto it = m_object.find(name);
        if (it == m_object.end()) {
            Fail(name, "is missing");
            return nullptr;
        }
        return &*it;
    }
    bool Has(const char* name) const { return m_object.contains(name); }
    // Only the first failure is kept, and false is returned so that readers can end with return
    // Fail(...).
    bool Fail(const std::string& name, const std::string& what) {
        if (m_error.empty()) m_error = "the field \"" + name + "\" " + what;
        return false;
    }
    const std::string& Error() const { return m_error; }

  private:
    Json& m_object;
    std::string m_error;
};

constexpr int64_t kLargestIdentity = std::numeric_limits<int32_t>::max();

bool ReadWindow(CFieldReader& fields, HostRequest* request) {
    return fields.Int32("window", 0, kLargestIdentity, &request->window);
}

// tabMayBeNone lets tab be -1, a toolbar without a tab; a page or a closed tab needs 0 or more.
bool ReadWindowAndTab(CFieldReader& fields, HostRequest* request, bool tabMayBeNone) {
    return ReadWindow(fields, request) &&
           fields.Int32("tab", tabMayBeNone ? -1 : 0, kLargestIdentity, &request->tab);
}

// The module keeps an address in its 8-bit code page, one byte for each
// character: the characters of the UTF-8 text, whose bytes other than the
// continuation bytes each start one.
size_t StoredAddressLength(const std::string& url) {
    // Example: "aé" is three bytes but counts two, since A9 is a continuation byte.
    size_t characters = 0;
    for (char c : url) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters;
}

// Fields are read in this order and the first missing or bad one ends the reading; html has no
// byte limit here.
bool ReadPage(CFieldReader& fields, HostRequest* request) {
    if (!ReadWindowAndTab(fields, request, false) ||
        !fields.Text("url", kMaxAddressBytes, &request->url) ||
        !fields.Text("title", kMaxTitleBytes, &request->title) ||
        !fields.Text("html", std::numeric_limits<size_t>::max(), &request->html))
        return false;
    // The empty check comes after the reads, and the length limit counts characters rather than
    // bytes, as the module stores them.
    if (request->url.empty()) return fields.Fail("url", "is empty");
    if (StoredAddressLength(request->url) > kLongestPageAddress)
        return fields.Fail("url", "is longer than the " + std::to_string(kLongestPageAddress) +
                                      " characters Pathmere keeps of an address");
    return true;
}

bool ReadToolbar(CFieldReader& fields, HostRequest* request) {
    if (!ReadWindowAndTab(fields, request, true) ||
        !fields.Text("url", kMaxAddressBytes, &request->url))
        return false;
    std::string action;
    // 16 bytes holds every action name; the fields read next depend on the action.
    if (!fields.Text("action", 16, &action)) return false;
    if (action == "state") {
        request->action = ToolbarAction::kState;
        return true;
    }
    if (action == "key") {
        request->action = ToolbarAction::kKey;
        return fields.Int32("keyCode", 1, 255, &request->keyCode);
    }
    if (action == "edit") {
        request->action = ToolbarAction::kEdit;
        // Selection positions are bounded by the largest search text, 0..1024.
        constexpr int64_t kLastPosition = kMaxSearchTextBytes;
        if (!fields.Text("text", kMaxSearchTextBytes, &request->text) ||
            !fields.Int32("selectionStart", 0, kLastPosition, &request->selectionStart) ||
            !fields.Int32("selectionEnd", 0, kLastPosition, &request->selectionEnd))
            return false;
        return true;
    }
    if (action == "click") {
        request->action = ToolbarAction::kClick;
        // Read first as any number up to 0xFFFF, so 70000 reads "is out of range" while 104 reads
        // "is not a toolbar button".
        if (!fields.Int32("button", 0, 0xFFFF, &request->button)) return false;
        if (request->button != 102 && request->button != 103 && request->button != 105)
            return fields.Fail("button", "is not a toolbar button (102, 103 or 105)");
        return true;
    }
    if (action == "search") {
        request->action = ToolbarAction::kSearch;
        return fields.Text("text", kMaxSearchTextBytes, &request->text);
    }
    return fields.Fail("action", "is not state, key, edit, click or search");
}

bool ReadKiv(CFieldReader& fields, HostRequest* request) {
    // session and arguments are optional: without them session stays 0 and arguments stays empty.
    if (!ReadWindow(fields, request) || !fields.Text("method", kMaxMethodBytes, &request->method))
        return false;
    if (request->method.empty()) return fields.Fail("method", "is empty");
    if (fields.Has("session") && !fields.Integer("session", 0, kLargestId, &request->session))
        return false;
    if (!fields.Has("arguments")) return true;
    // Find cannot fail here because Has was just checked.
    const Json* list = fields.Find("arguments");
    if (!list->is_array()) return fields.Fail("arguments", "is not a list");
    if (list->size() > kMaxKivArguments) return fields.Fail("arguments", "has too many items");
    // Each item is copied from the const list. nlohmann parses negative integers as signed and the
    // others as unsigned, hence two branches: -5 takes the first, 7 the second, while 3000000000,
    // 1.5 or true are refused.
    for (const Json& item : *list) {
        KivArgument argument;
        if (item.is_string()) {
            argument.isText = true;
            argument.text = item.get<std::string>();
            if (argument.text.size() > kMaxKivTextBytes)
                return fields.Fail("arguments", "holds a text that is too long");
        } else if (item.is_number_integer() && !item.is_number_unsigned() &&
                   item.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   item.get<int64_t>() <= std::numeric_limits<int32_t>::max()) {
            argument.number = static_cast<int32_t>(item.get<int64_t>());
        } else if (item.is_number_unsigned() &&
                   item.get<uint64_t>() <= std::numeric_limits<int32_t>::max()) {
            argument.number = static_cast<int32_t>(item.get<uint64_t>());
        } else {
            return fields.Fail("arguments",
                               "holds an item that is neither a text nor a 32-bit "
                               "whole number");
        }
        request->arguments.push_back(std::move(argument));
    }
    return true;
}

bool ReadFind(CFieldReader& fields, HostRequest* request) {
    // Optional fields are read only when present, so absent ones keep the defaults in HostRequest
    // (offset 0, limit 10, no site, since and until 0).
    if (!ReadWindow(fields, request) || !fields.Text("text", kMaxSearchTextBytes, &request->text) ||
        (fields.Has("offset") && !fields.Int32("offset", 0, kMaxRankedOffset, &request->offset)) ||
        (fields.Has("limit") && !fields.Int32("limit", 1, kMaxRankedResults, &request->limit)) ||
        (fields.Has("site") && !fields.Text("site", kMaxAddressBytes, &request->site)) ||
        (fields.Has("since") && !fields.Integer("since", 0, kLargestId, &request->since)) ||
        (fields.Has("until") && !fields.Integer("until", 0, kLargestId, &request->until)))
        return false;
    if (!fields.Has("remember")) return true;
    // CFieldReader has no boolean reader, so remember is checked here.
    const Json* remember = fields.Find("remember");
    if (!remember->is_boolean()) return fields.Fail("remember", "is not true or false");
    request->remember = remember->get<bool>();
    return true;
}

bool ReadFold(CFieldReader& fields, HostRequest* request) {
    const Json* list = fields.Find("texts");
    if (!list) return false;
    if (!list->is_array()) return fields.Fail("texts", "is not a list");
    // The item count is checked before any copy; the byte total is summed as texts are copied, so
    // a list passing 128 KiB is refused at the text that passes it.
    if (list->size() > kMaxFoldTexts) return fields.Fail("texts", "has too many items");
    size_t bytes = 0;
    for (const Json& item : *list) {
        if (!item.is_string()) return fields.Fail("texts", "holds an item that is not a text");
        bytes += item.get_ref<const std::string&>().size();
        if (bytes > kMaxFoldBytes) return fields.Fail("texts", "is too long");
        request->texts.push_back(item.get<std::string>());
    }
    return true;
}

// One entry for each message type; read checks and fills that type's fields.
struct TypeEntry {
    const char* name;
    RequestType type;
    bool (*read)(CFieldReader&, HostRequest*);
};

// The tabClosed reader is a lambda because ReadWindowAndTab takes a third argument; having no
// captures, it converts to the function pointer.
constexpr TypeEntry kTypes[] = {
    {"page", RequestType::kPage, ReadPage},
    {"tabClosed", RequestType::kTabClosed,
     [](CFieldReader& f, HostRequest* r) { return ReadWindowAndTab(f, r, false); }},
    {"windowClosed", RequestType::kWindowClosed, ReadWindow},
    {"toolbar", RequestType::kToolbar, ReadToolbar},
    {"kiv", RequestType::kKiv, ReadKiv},
    {"flush", RequestType::kFlush, ReadWindow},
    {"find", RequestType::kFind, ReadFind},
    {"summary", RequestType::kSummary, ReadWindow},
    {"fold", RequestType::kFold, ReadFold},
};

}  // namespace

// The id is read before the type, so a message refused later is still answered with its id; an id
// that is present but bad is itself an error, answered without one.
DecodedRequest DecodeRequest(std::string_view json) {
    DecodedRequest decoded;
    // Parses with exceptions off (no callback, allow_exceptions false), so bad JSON becomes a
    // discarded value instead of throwing.
    Json message = Json::parse(json.begin(), json.end(), nullptr, false);
    if (message.is_discarded()) {
        decoded.error = "the message is not JSON";
        return decoded;
    }
    if (!message.is_object()) {
        decoded.error = "the message is not a JSON object";
        return decoded;
    }
    CFieldReader fields(message);
    if (fields.Has("id")) {
        int64_t id = 0;
        if (!fields.Integer("id", 0, kLargestId, &id)) {
            decoded.error = fields.Error();
            return decoded;
        }
        decoded.id = id;
    }
    std::string type;
    // The type is limited to 32 bytes so that the unknown-type error quoting it stays short.
    if (!fields.Text("type", 32, &type)) {
        decoded.error = fields.Error();
        return decoded;
    }
    for (const TypeEntry& entry : kTypes) {
        if (type != entry.name) continue;
        HostRequest request;
        request.type = entry.type;
        request.id = decoded.id;
        // On failure the partly filled request is dropped, and decoded keeps the id for the error
        // answer.
        if (!entry.read(fields, &request)) {
            decoded.error = fields.Error();
            return decoded;
        }
        decoded.request = std::move(request);
        return decoded;
    }
    decoded.error = "the message type \"" + type + "\" is unknown";
    return decoded;
}
