// Routing the extension's requests to the browser windows (see
// browser_host.h).
#include "apps/pathmere-host/browser_host.h"

#include "platform/code_page_fold.h"

CBrowserHost::~CBrowserHost() {
    while (!m_windows.empty()) Close(m_windows.begin()->first);
}

// Returns the existing slot, or makes one. The slot is later used by pointer, which holds because
// std::map does not move its elements when others are inserted or erased. The CBrowserWindow
// itself is made by the first task posted to the new thread.
CBrowserHost::Window* CBrowserHost::FindOrOpen(int32_t window, const HostRequest& request) {
    auto found = m_windows.find(window);
    if (found != m_windows.end()) return &found->second;
    // At kMaxBrowserWindows windows the request is answered with an error and nothing is made.
    if (m_windows.size() >= kMaxBrowserWindows) {
        m_output.Error(request.id, "too many browser windows at once");
        return nullptr;
    }
    // The thread first: a window whose thread cannot start is not kept.
    auto thread = std::make_unique<CUiThread>(m_module);
    Window& made = m_windows[window];
    made.thread = std::move(thread);
    Window* slot = &made;
    // slot is captured by pointer; it stays valid until Close erases the entry, which Close does
    // only after ending the thread.
    made.thread->Post([this, slot, window] {
        slot->window = std::make_unique<CBrowserWindow>(m_module, m_output, window);
    });
    return slot;
}

void CBrowserHost::Close(int32_t window) {
    auto found = m_windows.find(window);
    if (found == m_windows.end()) return;
    Window* slot = &found->second;
    // The window is destroyed on its own thread, after the requests already queued for it.
    slot->thread->Post([slot] { slot->window.reset(); });
    slot->thread.reset();  // runs what is queued, then ends the thread
    m_windows.erase(found);
    // Tabs of the closed window are forgotten, so a later page from such a tab is placed by its
    // own request's window again.
    for (auto it = m_tabWindows.begin(); it != m_tabWindows.end();)
        it = it->second == window ? m_tabWindows.erase(it) : std::next(it);
}

void CBrowserHost::Handle(HostRequest request) {
    if (request.type == RequestType::kWindowClosed) {
        Close(request.window);
        return;
    }
    if (request.type == RequestType::kFold) {
        // Pure text work: answered at once, on no window's thread.
        std::vector<std::string> folded;
        folded.reserve(request.texts.size());
        // Each text goes through the module's SearchBoxText, then folding; results keep the order
        // of request.texts.
        for (const std::string& text : request.texts)
            folded.push_back(FoldCodePageForWords(m_module.SearchBoxText(text)));
        m_output.Folded(request.id, folded);
        return;
    }
    int32_t window = request.window;
    if (request.type == RequestType::kPage) {
        // A tab stays where it was first seen.
        window = m_tabWindows.emplace(request.tab, request.window).first->second;
    } else if (request.type == RequestType::kTabClosed) {
        auto found = m_tabWindows.find(request.tab);
        if (found == m_tabWindows.end()) return;  // never captured: nothing to end
        // The close goes to the window holding the tab's capturer, and the mapping is dropped so a
        // reused tab id starts fresh.
        window = found->second;
        m_tabWindows.erase(found);
    }
    Window* slot = FindOrOpen(window, request);
    if (!slot) return;
    const bool page = request.type == RequestType::kPage;
    // The gate is entered on the reading thread before posting, so reading waits here while the
    // windows hold as many pages as allowed; the task leaves it on the window's thread.
    if (page) m_pageGate.Enter();
    // Moved, so the page body is not copied into the task.
    auto shared = std::make_shared<HostRequest>(std::move(request));
    CPageGate* gate = page ? &m_pageGate : nullptr;
    slot->thread->Post([slot, shared, gate] {
        // Leaves the gate however the page's task ends.
        struct Leaving {
            CPageGate* gate;
            ~Leaving() {
                if (gate) gate->Leave();
            }
        } leaving{gate};
        CBrowserWindow& target = *slot->window;
        switch (shared->type) {
            case RequestType::kPage:
                target.CompletePage(*shared);
                break;
            case RequestType::kTabClosed:
                target.CloseTab(*shared);
                break;
            case RequestType::kToolbar:
                target.Toolbar(*shared);
                break;
            case RequestType::kKiv:
                target.Kiv(*shared);
                break;
            case RequestType::kFlush:
                target.Flush(*shared);
                break;
            case RequestType::kFind:
                target.Find(*shared);
                break;
            case RequestType::kSummary:
                target.Summary(*shared);
                break;
            // These two are answered on the reading thread and never posted; the cases keep the
            // switch complete.
            case RequestType::kWindowClosed:
            case RequestType::kFold:
                break;
        }
    });
}
