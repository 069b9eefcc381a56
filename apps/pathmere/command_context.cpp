// The context a subcommand runs in (see command.h).
#include <cstdio>
#include <map>

#include "apps/pathmere/command.h"

CModule* CCommandContext::Module() {
    if (m_module) return m_module.get();
    auto module = std::make_unique<CModule>();
    std::string error;
    if (!module->Load(m_modulePath, &error)) {
        Fail(kExitFailure, error);
        return nullptr;
    }
    m_module = std::move(module);
    m_logSeen = m_module->ErrorLog().size();  // what start-up logged is not this command's
    return m_module.get();
}

int CCommandContext::Fail(int status, const std::string& message) const {
    std::fprintf(stderr, "pathmere: %s: %s\n", m_name.c_str(), message.c_str());
    return status;
}

void CCommandContext::Warn(const std::string& message) const {
    std::fprintf(stderr, "pathmere: %s: warning: %s\n", m_name.c_str(), message.c_str());
}

int CCommandContext::ReportModuleLog() {
    if (!m_module) return 0;
    std::string log = m_module->ErrorLog();
    if (log.size() <= m_logSeen) return 0;
    std::string added = log.substr(m_logSeen);
    m_logSeen = log.size();
    // Each message is framed by "<br>"; the same message many times is told
    // once, with its count.
    std::vector<std::string> order;
    std::map<std::string, int> counts;
    size_t at = 0;
    while (at < added.size()) {
        size_t next = added.find("<br>", at);
        std::string message =
            added.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!message.empty() && counts[message]++ == 0) order.push_back(message);
        if (next == std::string::npos) break;
        at = next + 4;
    }
    int total = 0;
    for (const std::string& message : order) {
        int count = counts[message];
        total += count;
        Warn("the module logged: " + message +
             (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
    }
    return total;
}
