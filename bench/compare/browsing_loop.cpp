// The browsing loop through pathmere-host and on FTS5 (see browsing_loop.h).
#include "bench/compare/browsing_loop.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <vector>

#include "bench/compare/child_run.h"
#include "bench/compare/corpus.h"
#include "bench/compare/fts5_store.h"
#include "bench/compare/measure.h"
#include "bench/compare/queries.h"

namespace compare {

namespace {

constexpr int kPressesPerText = 3;

// The page file of a file:// address the corpus gave.
std::string PathOfAddress(const std::string& address) {
    std::string path;
    const std::string prefix = "file://";
    if (address.rfind(prefix, 0) != 0) return path;
    for (size_t i = prefix.size(); i < address.size(); ++i) {
        if (address[i] == '%' && i + 2 < address.size()) {
            path.push_back(static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(address[i]);
        }
    }
    return path;
}

// The page in the file at path as the corpus reads it (read once); null
// for a file import would skip.
const PageText* PageOfFile(const std::string& path) {
    static std::map<std::string, PageText> pages;
    auto it = pages.find(path);
    if (it != pages.end()) return &it->second;
    PageText page;
    std::string reason;
    if (!ReadPageText(path, &page, &reason)) return nullptr;
    return &pages.emplace(path, std::move(page)).first->second;
}

// The pages read between searches: the files of a list, visited in an order
// spread over it (a stride prime to its length), so that the captures reach
// every part of the store.
class CBrowsedPages {
  public:
    bool Load(const std::string& file) {
        if (file.empty()) return true;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) m_files.push_back(line);
        return in.eof();
    }

    // The next readable page of the list; null when none is.
    const PageText* Next() {
        for (size_t tried = 0; tried < m_files.size(); ++tried) {
            const size_t at = (m_visited++ * Stride()) % m_files.size();
            if (const PageText* page = PageOfFile(m_files[at])) return page;
        }
        return nullptr;
    }

  private:
    size_t Stride() const {
        size_t stride = 7919;  // a prime
        while (std::gcd(stride, m_files.size()) != 1) ++stride;
        return stride;
    }

    std::vector<std::string> m_files;
    size_t m_visited = 0;
};

std::string EscapedHtml(const std::string& text) {
    std::string html;
    html.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else if (c == '&')
            html += "&amp;";
        else
            html.push_back(c);
    }
    return html;
}

// Runs the rounds: press(text, first, &address) answers one press (true:
// a page was found at address), capture(page) captures a page.
template <class Press, class Capture>
bool RunRounds(const LoopRun& run, Press&& press, Capture&& capture) {
    std::vector<Query> queries;
    if (!LoadQueries(run.queriesFile, &queries)) {
        std::fprintf(stderr, "cannot read the searches in %s\n", run.queriesFile.c_str());
        return false;
    }
    CBrowsedPages browsed;
    if (!browsed.Load(run.browsedPages)) {
        std::fprintf(stderr, "cannot read the pages in %s\n", run.browsedPages.c_str());
        return false;
    }
    if (run.limit > 0 && queries.size() > run.limit) queries.resize(run.limit);
    int textsFound = 0;
    size_t presses = 0, captures = 0;
    auto captured = [&](const PageText* page) {
        if (!page) return true;  // not a page of the corpus: nothing to capture
        Elapsed took{};
        if (!capture(*page, &took)) return false;
        std::printf("capture %.4f %.4f\n", took.wallMs, took.cpuMs);
        ++captures;
        return true;
    };
    // The captures due by the presses so far, when they are spread.
    auto due = [&] { return run.presses ? run.captures * presses / run.presses : 0; };
    for (bool firstRound = true; !queries.empty(); firstRound = false) {
        for (const Query& query : queries) {
            for (int i = 0; i < kPressesPerText; ++i) {
                if (run.presses > 0 && presses == run.presses) {
                    std::printf("texts_found %d\n", textsFound);
                    return true;
                }
                std::string address;
                Elapsed took{};
                if (!press(query.text, i == 0, &address, &took)) return false;
                ++presses;
                std::printf("%s %.4f %.4f\n", address.empty() ? "circle" : "next", took.wallMs,
                            took.cpuMs);
                if (i == 0 && firstRound && !address.empty()) ++textsFound;
                if (run.capture && !address.empty() &&
                    !captured(PageOfFile(PathOfAddress(address))))
                    return false;
                while (run.capture && captures < due()) {
                    const PageText* page = browsed.Next();
                    if (!page) break;  // no page of the list can be read
                    if (!captured(page)) return false;
                }
                if (address.empty()) break;
            }
        }
        if (run.presses == 0) break;
    }
    std::printf("texts_found %d\n", textsFound);
    return true;
}

// pathmere-host as a child process, spoken to in native-messaging frames.
class CHostProcess {
  public:
    ~CHostProcess() { Stop(); }

    bool Start(const std::string& hostPath) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
            execl(hostPath.c_str(), hostPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_to = in[1];
        m_from = out[0];
        return m_pid > 0;
    }

    bool Send(const nlohmann::json& message) {
        const std::string body = message.dump();
        const auto length = static_cast<uint32_t>(body.size());
        std::string frame(reinterpret_cast<const char*>(&length), 4);
        frame += body;
        return WriteAll(frame.data(), frame.size());
    }

    // The next answer frame; false when the host is gone.
    bool Receive(nlohmann::json* answer) {
        uint32_t length = 0;
        if (!ReadAll(&length, 4)) return false;
        std::string body(length, '\0');
        if (!ReadAll(body.data(), length)) return false;
        *answer = nlohmann::json::parse(body, nullptr, false);
        return !answer->is_discarded();
    }

    // Answers up to the one of type with id; a navigate on the way gives
    // its address. False on an error answer or a host gone.
    bool AwaitAnswer(int64_t id, const char* type, std::string* navigated) {
        nlohmann::json answer;
        while (Receive(&answer)) {
            const std::string got = answer.value("type", "");
            if (got == "navigate" && navigated) *navigated = answer.value("url", "");
            if (got == "error") {
                std::fprintf(stderr, "the host answered: %s\n", answer.dump().c_str());
                return false;
            }
            if (got == type && answer.value("id", int64_t{-1}) == id) return true;
        }
        return false;
    }

    // The host's processor time so far over all its threads, in ms.
    double CpuMs() const {
        double total = 0;
        const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
        DIR* folder = opendir(tasks.c_str());
        if (!folder) return 0;
        while (const dirent* entry = readdir(folder)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            double ns = 0;
            if (stat >> ns) total += ns / 1e6;
        }
        closedir(folder);
        return total;
    }

    double PeakResidentMb() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
        return 0;
    }

    // Closes the host's input and waits for it; true when it exited with 0.
    bool Stop() {
        if (m_pid <= 0) return false;
        close(m_to);
        int status = 0;
        waitpid(m_pid, &status, 0);
        close(m_from);
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    bool WriteAll(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t wrote = write(m_to, data, size);
            if (wrote <= 0) return false;
            data += wrote;
            size -= static_cast<size_t>(wrote);
        }
        return true;
    }
    bool ReadAll(void* data, size_t size) {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = read(m_from, p, size);
            if (got <= 0) return false;
            p += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

}  // namespace

int RunHostLoop(const std::string& hostPath, const LoopRun& run) {
    signal(SIGPIPE, SIG_IGN);
    CHostProcess host;
    if (!host.Start(hostPath)) {
        std::fprintf(stderr, "cannot start %s\n", hostPath.c_str());
        return 1;
    }
    int64_t id = 0;
    std::string current = "about:blank";
    auto timed = [&](auto&& exchange, Elapsed* took) {
        const double cpu = host.CpuMs();
        bool ok = false;
        const Elapsed wall = Measure([&] { ok = exchange(); });
        *took = {wall.wallMs, host.CpuMs() - cpu};
        return ok;
    };
    auto press = [&](const std::string& text, bool, std::string* address, Elapsed* took) {
        const int64_t pressId = ++id;
        const nlohmann::json request{{"id", pressId}, {"type", "toolbar"}, {"window", 1},
                                     {"tab", 1},      {"url", current},    {"action", "search"},
                                     {"text", text}};
        std::string navigated;
        const bool ok = timed(
            [&] { return host.Send(request) && host.AwaitAnswer(pressId, "toolbar", &navigated); },
            took);
        *address = navigated;
        if (!navigated.empty()) current = navigated;
        return ok;
    };
    auto capture = [&](const PageText& page, Elapsed* took) {
        const int64_t flushId = ++id;
        const nlohmann::json frame{{"type", "page"},
                                   {"window", 1},
                                   {"tab", 1},
                                   {"url", page.address},
                                   {"title", page.title},
                                   {"html", "<body>" + EscapedHtml(page.body) + "</body>"}};
        const nlohmann::json flush{{"id", flushId}, {"type", "flush"}, {"window", 1}};
        return timed(
            [&] {
                return host.Send(frame) && host.Send(flush) &&
                       host.AwaitAnswer(flushId, "flushed", nullptr);
            },
            took);
    };
    const bool ok = RunRounds(run, press, capture);
    std::printf("peak_resident_mb %.2f\n", host.PeakResidentMb());
    const bool exited = host.Stop();
    return ok && exited ? 0 : 1;
}

int RunFts5Loop(const std::string& database, const LoopRun& run) {
    Fts5Store store;
    std::string error;
    if (!store.Open(database, Fts5Layout::kDefaults, &error)) {
        std::fprintf(stderr, "%s: %s\n", database.c_str(), error.c_str());
        return 1;
    }
    int64_t position = 0;
    std::string found;  // the address at position
    auto press = [&](const std::string& text, bool first, std::string* address, Elapsed* took) {
        if (first) position = 0;
        *took =
            Measure([&] { *address = store.Next(Fts5Store::MatchExpression(text), &position); });
        if (!address->empty()) found = *address;
        return true;
    };
    auto capture = [&](const PageText& page, Elapsed* took) {
        // A page read between searches: its row looked up first, untimed (an
        // add-on knows the rows of its pages).
        const int64_t row = page.address == found ? position : store.RowOf(page.address);
        bool ok = false;
        *took = Measure([&] {
            ok = row > 0 ? store.Replace(row, page.address, page.title, page.body)
                         : store.Add(page.address, page.title, page.body);
        });
        return ok;
    };
    const bool ok = RunRounds(run, press, capture);
    std::printf("peak_resident_mb %.2f\n", OwnPeakResidentMb());
    return ok ? 0 : 1;
}

}  // namespace compare
