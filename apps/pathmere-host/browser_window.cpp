// One browser window played for the module (see browser_window.h).
#include "apps/pathmere-host/browser_window.h"

#include <algorithm>
#include <new>

#include "platform/bstr_text.h"
#include "platform/code_page.h"
#include "platform/malloc_arenas.h"
#include "platform/text_codec.h"

namespace {

// Kiv objects kept per window: status pages open at once in one window.
constexpr size_t kMaxKivObjects = 8;

// The edit box holds 8-bit text of the module's code page (typed text as the
// module keeps it: the characters the code page holds as typed, the others
// transliterated); the extension UTF-8. Each byte of the box is one UTF-16
// unit on the extension's side.
std::string FromBoxText(const std::string& text) { return Utf16ToUtf8(AnsiToUtf16(text)); }

// A position in the extension's text (UTF-16 units) as the position in the
// box text: the length of the box text of what comes before it.
int BoxPosition(CModule& module, const std::u16string& typed, int position) {
    // A position of 0 or less gives 0; a larger one is clamped to the text's length. Example:
    // typed u"ab" with position 5 clamps to 2 units, and the result is the byte length of the box
    // text for "ab".
    if (position <= 0) return 0;
    const size_t units = std::min(typed.size(), static_cast<size_t>(position));
    return static_cast<int>(module.SearchBoxText(Utf16ToUtf8(typed.substr(0, units))).size());
}

// Returns the part before the last '/', e.g. "/a/b/m.dll" gives "/a/b"; with no '/' at all it
// gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// Navigations to exactly m_statusPageUrl are reported as the status page. The callbacks capture
// this; the destructor clears them before the object goes.
CBrowserWindow::CBrowserWindow(CModule& module, CHostOutput& output, int32_t window)
    : m_module(module),
      m_output(output),
      m_window(window),
      m_statusPageUrl("file://" + FolderOf(module.Path()) + "/kiv.htm") {
    m_activeTab = CHostBrowser::Create();
    m_activeTab->OnStop([this] {
        // Nothing is reported while m_activeTabId is negative; Toolbar sets it to the request's
        // tab.
        if (m_activeTabId >= 0) m_output.Stop(m_window, m_activeTabId);
    });
    m_activeTab->OnNavigate([this](const std::u16string& address) {
        if (m_activeTabId < 0) return;
        std::string url = Utf16ToUtf8(address);
        m_output.Navigate(m_window, m_activeTabId, url, url == m_statusPageUrl);
    });
}

// The Kiv objects and the toolbar go first; then each tab's capturer is finished, so its pages are
// written, before it is destroyed.
CBrowserWindow::~CBrowserWindow() {
    m_kivObjects.clear();
    m_toolbar.reset();
    for (auto& [tab, capturer] : m_tabs) capturer->Finish();
    m_tabs.clear();
    m_activeTab->OnStop(nullptr);
    m_activeTab->OnNavigate(nullptr);
}

// Every failure, running out of memory while converting the body included, answers the request
// with an error and counts the page as refused for the next Flush.
void CBrowserWindow::CompletePage(HostRequest& request) {
    std::string error;
    try {
        if (HandPageOver(request, &error)) return;
    } catch (const std::bad_alloc&) {
        error = "out of memory for the page";
    }
    ++m_pagesRefused;  // told in the window's next flushed
    m_output.Error(request.id, error);
}

bool CBrowserWindow::HandPageOver(HostRequest& request, std::string* error) {
    constexpr size_t kLargePageBytes = 1024 * 1024;
    // m_largePage stays set until Flush, so one page of 1 MiB or more makes the next Flush hand
    // freed memory back.
    m_largePage = m_largePage || request.html.size() >= kLargePageBytes;
    auto found = m_tabs.find(request.tab);
    // A tab's capturer is made on its first page; if Start fails nothing is kept, and the next
    // page of the tab tries again.
    if (found == m_tabs.end()) {
        auto capturer = std::make_unique<CPageCapturer>(m_module);
        if (!capturer->Start(error)) return false;
        found = m_tabs.emplace(request.tab, std::move(capturer)).first;
    }
    // The body's one conversion, from the message's UTF-8 into the BSTR the
    // module reads; the UTF-8 goes at once.
    LoadedPage page{Utf8ToUtf16(request.url), Utf8ToUtf16(request.title),
                    CBstr(BstrFromUtf8(request.html))};
    // Swapping with an empty string frees the UTF-8 buffer now, where clear() could keep its
    // capacity; the large body is then held once, as the BSTR.
    std::string().swap(request.html);
    // A null BSTR is taken as a failed allocation.
    if (!page.bodyHtml.Get()) {
        *error = "out of memory for the page's body";
        return false;
    }
    if (!found->second->Capture(std::move(page))) {
        *error = "the tab's browser helper object did not take the page";
        return false;
    }
    return true;
}

// A tab never captured in this window is ignored; otherwise its capturer finishes, so the tab's
// pages are written before it goes.
void CBrowserWindow::CloseTab(const HostRequest& request) {
    auto found = m_tabs.find(request.tab);
    if (found == m_tabs.end()) return;
    found->second->Finish();
    m_tabs.erase(found);
}

// The toolbar is opened once, on the active-tab browser, and kept; a failed open keeps none, so
// the next request tries again.
CToolbarSession* CBrowserWindow::OpenToolbar(std::string* error) {
    if (m_toolbar) return m_toolbar.get();
    auto toolbar = std::make_unique<CToolbarSession>(m_module);
    if (!toolbar->Open(m_activeTab, error)) return nullptr;
    m_toolbar = std::move(toolbar);
    return m_toolbar.get();
}

void CBrowserWindow::Toolbar(const HostRequest& request) {
    std::string error;
    CToolbarSession* toolbar = OpenToolbar(&error);
    if (!toolbar) {
        m_output.Error(request.id, error);
        return;
    }
    // The toolbar's browser is the window's active tab as the extension sees
    // it now.
    m_activeTabId = request.tab;
    m_activeTab->SetLocation(Utf8ToUtf16(request.url));
    switch (request.action) {
        case ToolbarAction::kState:
            break;
        case ToolbarAction::kKey:
            toolbar->Key(request.keyCode);
            break;
        case ToolbarAction::kEdit: {
            // Selections arrive in UTF-16 units of the extension's text and become byte offsets in
            // the box text; e.g. if one typed character becomes two box bytes, a selection at 1
            // becomes 2.
            const std::u16string typed = Utf8ToUtf16(request.text);
            toolbar->Edit(m_module.SearchBoxText(request.text),
                          BoxPosition(m_module, typed, request.selectionStart),
                          BoxPosition(m_module, typed, request.selectionEnd));
            break;
        }
        case ToolbarAction::kClick:
            toolbar->Click(request.button);
            break;
        case ToolbarAction::kSearch: {
            std::u16string found;
            // Run is given forget as false, so this is "Next Page with these words"; only a
            // failure is answered apart.
            if (!toolbar->Run(m_module.SearchBoxText(request.text), false, &found, &error)) {
                m_output.Error(request.id, error);
                return;
            }
            break;
        }
    }
    // Every action that did not fail answers with the box's text in UTF-8; the selection needs no
    // conversion, because each box byte is one UTF-16 unit for the extension.
    CToolbarSession::Box box = toolbar->GetBox();
    m_output.ToolbarState(request.id, m_window, FromBoxText(box.text), box.selectionStart,
                          box.selectionEnd);
}

// Kiv objects are kept per session in arrival order and looked up linearly; at kMaxKivObjects the
// oldest is dropped, and a failed Create keeps none.
CKivClient* CBrowserWindow::KivObject(int64_t session, std::string* error) {
    for (auto& [number, kiv] : m_kivObjects)
        if (number == session) return kiv.get();
    auto kiv = std::make_unique<CKivClient>();
    if (!kiv->Create(m_module, error)) return nullptr;
    if (m_kivObjects.size() == kMaxKivObjects) m_kivObjects.pop_front();
    m_kivObjects.emplace_back(session, std::move(kiv));
    return m_kivObjects.back().second.get();
}

void CBrowserWindow::Kiv(const HostRequest& request) {
    std::string error;
    CKivClient* kiv = KivObject(request.session, &error);
    if (!kiv) {
        m_output.Error(request.id, error);
        return;
    }
    // Each argument becomes a VARIANT, text as a BSTR and anything else as a 32-bit number; the
    // VariantClear calls afterwards free the BSTRs whether or not Invoke worked.
    std::vector<VARIANT> arguments(request.arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        VariantInit(&arguments[i]);
        const KivArgument& given = request.arguments[i];
        if (given.isText) {
            arguments[i].vt = VT_BSTR;
            arguments[i].bstrVal = BstrFromUtf8(given.text);
        } else {
            arguments[i].vt = VT_I4;
            arguments[i].lVal = given.number;
        }
    }
    VARIANT result;
    VariantInit(&result);
    bool ok = kiv->Invoke(request.method.c_str(), arguments.data(),
                          static_cast<uint32_t>(arguments.size()), &result, &error);
    for (VARIANT& argument : arguments) VariantClear(&argument);
    // Only VT_I4 and VT_BSTR results carry a value back; any other type is answered as nothing,
    // and result is cleared in every case.
    if (!ok)
        m_output.Error(request.id, error);
    else if (result.vt == VT_I4)
        m_output.KivNumber(request.id, result.lVal);
    else if (result.vt == VT_BSTR)
        m_output.KivText(request.id, BstrToUtf8(result.bstrVal));
    else
        m_output.KivNothing(request.id);
    VariantClear(&result);
}

void CBrowserWindow::Find(const HostRequest& request) {
    // Waiting first lets the search see every page handed over before it.
    m_module.WaitForIndexing();
    RankedQuery query;
    query.text = m_module.SearchBoxText(request.text);
    query.offset = request.offset;
    query.limit = request.limit;
    query.site = m_module.SearchBoxText(request.site);
    query.since = request.since;
    query.until = request.until;
    query.remember = request.remember;
    std::vector<RankedResult> results;
    const int32_t matched = m_module.FindRanked(query, &results);
    // A negative count means no store; zero matches is still an answer.
    if (matched < 0) {
        m_output.Error(request.id, "the module has no store to search");
        return;
    }
    // Stored addresses are 8-bit box text and are converted to UTF-8 for the extension; titles are
    // kept as UTF-8 already.
    for (RankedResult& result : results) result.address = FromBoxText(result.address);
    m_output.Ranked(request.id, m_window, matched, results);
}

void CBrowserWindow::Summary(const HostRequest& request) {
    StoreSummary summary;
    summary.dataFolder = m_module.DataFolder();
    // The summary is sent only when the module reports a footprint; the data folder alone is not
    // sent.
    if (!m_module.StoreFootprint(&summary.bytes, &summary.oldestCapture, &summary.newestCapture)) {
        m_output.Error(request.id, "the module has no store");
        return;
    }
    m_output.Summary(request.id, m_window, summary);
}

void CBrowserWindow::Flush(const HostRequest& request) {
    const int32_t notSaved = m_module.WaitForIndexing();
    // The count from WaitForIndexing is treated as a running total: only its rise since the last
    // Flush is told, plus the pages this window refused. Example: told 3 before, now 5, one
    // refusal gives 5 - 3 + 1 = 3.
    const int32_t told = notSaved - m_notSavedTold + m_pagesRefused;
    m_notSavedTold = notSaved;
    m_pagesRefused = 0;
    // Freed memory is handed back only after a large page; the flag then resets for the next
    // round.
    if (m_largePage) platform::ReturnFreedMemory();
    m_largePage = false;
    m_output.Flushed(request.id, m_window, told);
}
