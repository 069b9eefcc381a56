// The context a subcommand runs in (see command.h).
#include <cstdio>
#include <filesystem>
#include <map>

#include "apps/pathmere/command.h"
#include "apps/pathmere/shown_text.h"

namespace {

// What a failed load tells the user: a file that is there but does not load
// or lacks the module's exports is no Pathmere module; a missing file is
// said once, without the loader's repetition of the path.
std::string ModuleProblem(const std::string& path, const std::string& loadError) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return "no Pathmere module at " + path + " (no such file; see --module)";
    if (!std::filesystem::is_regular_file(status)) return path + " is not a Pathmere module file";
    // A module of another version lacks one of the exports: named as it is.
    if (loadError.find("did not start") != std::string::npos ||
        (loadError.find("has no export") != std::string::npos &&
         loadError.find("DllGetClassObject") == std::string::npos))
        return loadError;
    return path + " is not a Pathmere module";
}

}  // namespace

CModule* CCommandContext::Module() {
    if (m_module) return m_module.get();
    auto module = std::make_unique<CModule>();
    std::string error;
    if (!module->Load(m_modulePath, &error)) {
        Fail(kExitFailure, ModuleProblem(m_modulePath, error));
        return nullptr;
    }
    m_module = std::move(module);
    m_logSeen = m_module->ErrorLog().size();  // what start-up logged is not this command's
    return m_module.get();
}

int CCommandContext::Fail(int status, const std::string& message) const {
    std::fprintf(stderr, "pathmere: %s: %s\n", m_name.c_str(), ShownText(message).c_str());
    return status;
}

void CCommandContext::Warn(const std::string& message) const {
    std::fprintf(stderr, "pathmere: %s: warning: %s\n", m_name.c_str(), ShownText(message).c_str());
}

std::vector<std::string> CCommandContext::TakeModuleLog() {
    std::vector<std::string> messages;
    if (!m_module) return messages;
    std::string log = m_module->ErrorLog();
    if (log.size() <= m_logSeen) return messages;
    std::string added = log.substr(m_logSeen);
    m_logSeen = log.size();
    // Each message is framed by "<br>".
    size_t at = 0;
    while (at < added.size()) {
        size_t next = added.find("<br>", at);
        std::string message =
            added.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!message.empty()) messages.push_back(message);
        if (next == std::string::npos) break;
        at = next + 4;
    }
    if (!messages.empty()) m_lastLogged = messages;
    return messages;
}

std::string CCommandContext::StoreUnreadable() const {
    for (const std::string& message : m_lastLogged) {
        for (const char* start : {"Store lock unavailable", "Unable to open store file"})
            if (message.rfind(start, 0) == 0) return message;
    }
    return "";
}

int CCommandContext::ReportModuleLog() {
    // The same message many times is told once, with its count.
    std::vector<std::string> order;
    std::map<std::string, int> counts;
    for (const std::string& message : TakeModuleLog())
        if (counts[message]++ == 0) order.push_back(message);
    int total = 0;
    for (const std::string& message : order) {
        int count = counts[message];
        total += count;
        Warn("the module logged: " + message +
             (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
    }
    return total;
}

int CCommandContext::FailedWork(const std::string& notDone) {
    ReportModuleLog();
    const std::string why =
        m_lastLogged.empty() ? "the module gave no reason" : m_lastLogged.front();
    return Fail(kExitFailure, notDone + ": " + why);
}
