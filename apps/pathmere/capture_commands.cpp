// "capture" and "import": pages into the store, each captured exactly as
// the browser's DocumentComplete hands it over (address, title, body HTML),
// through the module's browser helper object and indexing worker.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "apps/common/page_capturer.h"
#include "apps/pathmere/command.h"
#include "apps/pathmere/data_folder_check.h"
#include "apps/pathmere/html_sniff.h"
#include "apps/pathmere/page_read_ahead.h"
#include "apps/pathmere/progress_bar.h"
#include "apps/pathmere/saved_page.h"
#include "apps/pathmere/shown_text.h"
#include "platform/code_page.h"
#include "platform/file_seam.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "platform/text_codec.h"
#include "services/public_names.h"

namespace fs = std::filesystem;

namespace {

// Pages handed to indexing before the import waits for the worker threads.
// The module writes the pages queued together as one batch, brought to the
// disk in one round of syncs (the worker queue holds a few, so the batches
// stay small); a wait ends the batch. Reading overlaps indexing anyway (the
// read-ahead's thread).
constexpr size_t kPagesPerWait = 64;
// Pages the module gathers before a worker indexes them as one batch: 16
// held the import's peak 1.5 MB higher for 12% fewer syncs
// (docs/performance.md, "Indexing in batches").
constexpr int32_t kBatchPages = 8;
// Pages read ahead of the one being captured: enough to keep the reading
// thread busy while indexing waits, few enough that only a few parsed pages
// are held at once.
constexpr size_t kPagesReadAhead = 2;
// A page file this large is read alone and indexed alone: the pages before
// it are waited for before it is read, and it is waited for before the
// next. Its parser tree takes about ten times its size, the peak of an
// import's memory.
constexpr uint64_t kReadAloneFrom = 1 << 20;

bool LooksLikeAddress(const std::string& address) {
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = address[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    for (char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return colon + 1 < address.size();
}

// The module's 8-bit form of an address given in UTF-8: what it stores.
std::string AddressAsKept(const std::string& address) { return Utf16ToAnsi(Utf8ToUtf16(address)); }

// The address as the store gives it back (what "all" prints for the page).
std::string StoredAddress(const std::string& address) {
    return Utf16ToUtf8(AnsiToUtf16(AddressAsKept(address)));
}

// A page whose address the store could not keep whole is refused, so that
// two long addresses never come back as one.
// The line that says a page file was read only up to the body limit.
std::string CutPageLine(const char* command, const std::string& file) {
    return std::string("pathmere: ") + command + ": " +
           std::filesystem::path(file).lexically_normal().string() + ": only its first " +
           std::to_string(kMaxPageBodyBytes >> 20) + " MiB are read";
}

bool AddressFits(const std::string& address, std::string* reason) {
    const size_t length = AddressAsKept(address).size();
    if (length <= kLongestPageAddress) return true;
    *reason = "the address is " + std::to_string(length) +
              " bytes long; Pathmere keeps addresses of at most " +
              std::to_string(kLongestPageAddress) + " bytes";
    return false;
}

// Reads a page's bytes and makes the document the browser would show.
bool LoadPage(const std::string& bytes, const std::string& address, LoadedPage* page,
              std::string* reason) {
    std::string decoded;
    return AddressFits(address, reason) && LooksLikeText(bytes, reason) &&
           ReadDocument(DecodePageText(bytes, &decoded), Utf8ToUtf16(address), page, reason);
}

bool StartCapturer(CCommandContext& context, CModule& module, CPageCapturer& capturer,
                   int* status) {
    std::string reason;
    if (!DataFolderWritable(module.DataFolder(), &reason)) {
        *status = context.Fail(kExitFailure, reason);
        return false;
    }
    if (!capturer.Start(&reason)) {
        *status = context.Fail(kExitFailure, reason);
        return false;
    }
    return true;
}

// ---- capture -----------------------------------------------------------

int RunCapture(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (args.operands.empty() || args.operands.size() > 2)
        return context.Fail(kExitUsage,
                            "give an address and a saved page file (or - for standard input)");
    const std::string& address = args.operands[0];
    if (!LooksLikeAddress(address))
        return context.Fail(
            kExitUsage, "'" + address + "' is not an address (such as https://example.com/page)");
    std::string reason;
    if (!AddressFits(address, &reason)) return context.Fail(kExitUsage, reason);
    std::string source = args.operands.size() == 2 ? args.operands[1] : "-";
    // A page typed at a terminal is no saved page: without FILE, say how to
    // give one; with "-", say where the page is read from.
    if (source == "-" && platform::IsTerminal(platform::StandardStream::kInput)) {
        if (args.operands.size() == 1)
            return context.Fail(kExitUsage,
                                "give a saved page file, or pipe the page into standard input "
                                "(or give - to type it here)");
        std::fprintf(stderr,
                     "pathmere: capture: reading the page from standard input (end it "
                     "with Ctrl-D)\n");
    }
    std::string bytes;
    bool cut = false;
    bool read = source == "-" ? ReadStandardInput(&bytes, &reason)
                              : ReadPageFile(source, &bytes, &reason, &cut);
    std::string shown = source == "-" ? "standard input" : source;
    if (!read) return context.Fail(kExitFailure, "cannot read " + shown + ": " + reason);
    if (cut) std::fprintf(stderr, "%s\n", ShownText(CutPageLine("capture", source)).c_str());
    LoadedPage page;
    if (!LoadPage(bytes, address, &page, &reason))
        return context.Fail(kExitFailure, shown + ": " + reason);

    CModule* module = context.Module();
    if (!module) return kExitFailure;
    CPageCapturer capturer(*module);
    int status = kExitOk;
    if (!StartCapturer(context, *module, capturer, &status)) return status;
    const int32_t notSavedBefore = module->WaitForIndexing();
    const std::string title = Utf16ToUtf8(page.title);
    bool taken = capturer.Capture(std::move(page));
    capturer.Finish();
    if (module->WaitForIndexing() != notSavedBefore)
        return context.FailedWork(StoredAddress(address) + " was not stored");
    context.ReportModuleLog();
    if (!taken)
        return context.Fail(kExitFailure, "the browser helper object did not take the page");
    std::printf("Captured %s \"%s\"\n", ShownText(StoredAddress(address)).c_str(),
                ShownText(title).c_str());
    return kExitOk;
}

// ---- import ------------------------------------------------------------

bool HasPageName(const std::string& name) {
    std::string ext = fs::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".html" || ext == ".htm" || ext == ".xhtml" || ext == ".shtml";
}

// The files are kept as plain path strings: a std::filesystem::path also
// holds each of its elements as a path of its own, about 1 KB a file, which
// for a large import was more than a third of its peak memory.
struct ImportPlan {
    std::vector<std::string> files;
    size_t ignored = 0;   // files in the folders that are no pages by their names
    size_t problems = 0;  // paths reported as not found or unreadable
};

// Why an entry of a folder that bears a page's name is no page to read, or
// "" when it is one: the entry (a link itself), and when it is a link, what
// describing its target answered.
std::string WhyNoPage(const platform::FileInfo& entry, int targetError,
                      const platform::FileInfo& target) {
    if (entry.kind == platform::FileKind::kLink) {
        if (targetError == ELOOP) return "a link loop";
        if (targetError == ENOENT) return "a dangling link";
        if (targetError != 0) return platform::ErrorText(targetError);
        if (target.kind == platform::FileKind::kRegular) return "";
        return target.kind == platform::FileKind::kFolder ? "a link to a folder (not followed)"
                                                          : "a link to no regular file";
    }
    return entry.kind == platform::FileKind::kRegular ? "" : "not a regular file";
}

// Walks folder and the folders inside it (links to folders are not followed,
// so a link cycle cannot trap the walk). Every path left out is counted: an
// unreadable folder, and an entry with a page's name that is no regular file
// (a FIFO, a link loop, a dangling link), are told; files and links with
// other names are ignored. The walk goes on.
void CollectFolder(CCommandContext& context, const std::string& folder, ImportPlan& plan) {
    platform::IFileSystem& files = platform::FileSystem();
    auto shown = [](const std::string& path) { return fs::path(path).lexically_normal().string(); };
    auto skip = [&](const std::string& path, const std::string& reason) {
        context.Warn("skipped " + shown(path) + ": " + reason);
        ++plan.problems;
    };
    std::vector<std::string> folders{folder};
    while (!folders.empty()) {
        const std::string current = folders.back();
        folders.pop_back();
        std::vector<std::string> names;
        if (const int error = files.List(current, &names); error != 0) {
            skip(current, platform::ErrorText(error));
            continue;
        }
        std::vector<std::string> inside;
        for (const std::string& name : names) {
            const std::string path = current + "/" + name;
            platform::FileInfo entry, target;
            if (const int error = files.DescribePath(path, false, &entry); error != 0) {
                skip(path, platform::ErrorText(error));  // gone since the list, or unreadable
                continue;
            }
            if (entry.kind == platform::FileKind::kFolder) {
                inside.push_back(path);
                continue;
            }
            if (!HasPageName(name)) {
                ++plan.ignored;
                continue;
            }
            const int targetError = entry.kind == platform::FileKind::kLink
                                        ? files.DescribePath(path, true, &target)
                                        : 0;
            const std::string why = WhyNoPage(entry, targetError, target);
            if (why.empty())
                plan.files.push_back(path);
            else
                skip(path, why);
        }
        // Visit the inner folders in name order.
        std::sort(inside.begin(), inside.end(), std::greater<>());
        folders.insert(folders.end(), inside.begin(), inside.end());
    }
}

// The order of std::filesystem::path: element by element, each element's
// bytes compared unsigned. The files of a folder share its prefix and are
// joined with single separators, so comparing bytes with the separator below
// every other byte gives that order without splitting the paths.
bool PathElementsLess(const std::string& a, const std::string& b) {
    const auto key = [](char c) {
        return c == '/' ? 0u : static_cast<unsigned>(static_cast<unsigned char>(c)) + 1u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return key(x) < key(y); });
}

// An address such as https://example.com/ given where a file goes.
bool IsWebAddress(const std::string& operand) {
    const size_t separator = operand.find("://");
    return separator != std::string::npos && LooksLikeAddress(operand) &&
           operand.find(':') == separator;
}

ImportPlan PlanImport(CCommandContext& context, const std::vector<std::string>& operands) {
    ImportPlan plan;
    for (const std::string& operand : operands) {
        std::error_code ec;
        fs::path path = fs::absolute(operand, ec);
        platform::FileInfo info;
        const bool missing =
            ec || platform::FileSystem().DescribePath(path.native(), true, &info) != 0;
        if (missing && IsWebAddress(operand)) {
            context.Warn("skipped " + operand +
                         ": import reads saved pages from files and folders; pages on the web "
                         "are captured by the browser as you visit them");
            ++plan.problems;
        } else if (missing) {
            context.Warn("skipped " + (ec ? fs::path(operand) : path).lexically_normal().string() +
                         ": no such file or folder");
            ++plan.problems;
        } else if (info.kind == platform::FileKind::kFolder) {
            std::vector<std::string> before;
            before.swap(plan.files);
            CollectFolder(context, path.native(), plan);
            std::sort(plan.files.begin(), plan.files.end(), PathElementsLess);
            before.insert(before.end(), std::make_move_iterator(plan.files.begin()),
                          std::make_move_iterator(plan.files.end()));
            plan.files.swap(before);
        } else {
            // A file named by the user is tried whatever its name.
            plan.files.push_back(path.native());
        }
    }
    return plan;
}

// The address a browser shows for the file: its absolute path, with "." and
// ".." worked out but links left as they are.
std::string AbsoluteAddress(const std::string& file) {
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    return FileAddress((ec ? fs::path(file) : absolute).lexically_normal().string());
}

int RunImport(CCommandContext& context) {
    const Arguments& args = context.Args();
    if (args.operands.empty())
        return context.Fail(kExitUsage, "give at least one file or folder of saved pages");
    CModule* module = context.Module();
    if (!module) return kExitFailure;

    ImportPlan plan = PlanImport(context, args.operands);
    CPageCapturer capturer(*module);
    int status = kExitOk;
    if (!StartCapturer(context, *module, capturer, &status)) return status;

    auto start = std::chrono::steady_clock::now();
    // A worker waits for a batch of pages before it starts: the page reader
    // is slower than the indexing, so a worker that took each page as it came
    // would write and sync each page's files alone.
    module->GatherIndexing(kBatchPages);
    // Pages are handed over in groups and waited for once per group: the
    // module writes the pages queued together in one batch, brought to the
    // disk in one round of syncs. The rise of its count of pages not saved
    // over a group is how many of that group's pages were not stored
    // (counted once each, however many of their writes failed).
    int32_t notSaved = module->WaitForIndexing();
    size_t imported = 0, notStored = 0, skipped = 0, done = 0;
    uint64_t bytesImported = 0;
    size_t handedOver = 0;
    uint64_t bytesHandedOver = 0;
    auto settle = [&] {
        if (handedOver == 0) return;
        const int32_t notSavedNow = module->WaitForIndexing();
        const size_t failed =
            std::min(handedOver, static_cast<size_t>(std::max(notSavedNow - notSaved, 0)));
        notStored += failed;
        imported += handedOver - failed;
        // Which pages of the group failed is not known: their share of its bytes.
        bytesImported += bytesHandedOver * (handedOver - failed) / handedOver;
        notSaved = notSavedNow;
        handedOver = 0;
        bytesHandedOver = 0;
    };
    bool interrupted = false;
    {
        platform::CInterruptCatcher interrupt;
        CProgressBar progress(plan.files.size());
        bool quiet = args.Has("no-progress");
        auto tell = [&](const std::string& line) {
            if (progress.Enabled() && !quiet)
                progress.Message(ShownText(line));
            else
                std::fprintf(stderr, "%s\n", ShownText(line).c_str());
        };
        auto skip = [&](const std::string& file, const std::string& reason) {
            ++skipped;
            tell("pathmere: import: skipped " + fs::path(file).lexically_normal().string() + ": " +
                 reason);
        };
        const size_t total = plan.files.size();
        // The next pages are read while the ones before them are indexed.
        CPageReadAhead pages(
            std::move(plan.files),
            [](const std::string& file, ReadPage* read) {
                std::string bytes;
                if (!ReadPageFile(file, &bytes, &read->reason, &read->cut)) {
                    read->reason = "cannot read: " + read->reason;
                    return;
                }
                read->bytes = bytes.size();
                // A file named without a page's name is taken when its first
                // bytes are HTML's; anything else is no page.
                if (!HasPageName(file) && !SniffsAsHtml(bytes)) {
                    read->notPage = true;
                    return;
                }
                read->ok = LoadPage(bytes, AbsoluteAddress(file), &read->page, &read->reason);
            },
            kPagesReadAhead, kReadAloneFrom);
        ReadPage read;
        while (!interrupted && pages.Next(&read)) {
            if (read.ok && read.cut) tell(CutPageLine("import", read.file));
            if (read.notPage) {
                ++plan.ignored;
                tell("pathmere: import: ignored " +
                     fs::path(read.file).lexically_normal().string() + ": not an HTML page");
            } else if (!read.ok) {
                skip(read.file, read.reason);
            } else if (!capturer.Capture(std::move(read.page))) {
                skip(read.file, "the browser helper object did not take the page");
            } else {
                ++handedOver;
                bytesHandedOver += read.bytes;
                if (handedOver >= kPagesPerWait || read.bytes >= kReadAloneFrom) settle();
            }
            ++done;
            if (!quiet) progress.Update(done);
            // Ctrl-C stops the import here, between pages.
            interrupted = interrupt.Interrupted();
            if (!interrupted && pages.NextReadAlone()) settle();
        }
        settle();
        capturer.Finish();
        if (!quiet && !interrupted) progress.Update(done);
        if (interrupted) {
            progress.Clear();
            std::fprintf(stderr,
                         "pathmere: import: interrupted: %zu of %zu pages stored; run the same "
                         "import again to finish\n",
                         imported, total);
            std::fflush(stderr);
        }
    }
    if (interrupted) {
        context.ReportModuleLog();
        return kExitInterrupted;
    }
    // The import's writes leave the old copies of the records they grew
    // between the records; the files they left roomy are laid out tightly.
    module->CompactStore();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int logged = context.ReportModuleLog();

    std::printf("Imported %zu page%s (%.1f MB) in %s", imported, imported == 1 ? "" : "s",
                static_cast<double>(bytesImported) / (1024.0 * 1024.0),
                FormatDuration(seconds).c_str());
    if (imported > 0 && seconds > 0)
        std::printf(", %.1f pages/s", static_cast<double>(imported) / seconds);
    if (notStored) std::printf("; %zu not stored", notStored);
    std::printf("; %zu skipped", skipped + plan.problems);
    if (plan.ignored)
        std::printf("; %zu other file%s ignored", plan.ignored, plan.ignored == 1 ? "" : "s");
    if (logged) std::printf("; the module logged %d problem%s", logged, logged == 1 ? "" : "s");
    std::printf(".\n");
    std::fflush(stdout);
    if (notStored)
        return context.FailedWork(std::to_string(notStored) +
                                  (notStored == 1 ? " page was" : " pages were") + " not stored");
    return skipped + plan.problems > 0 ? kExitFailure : kExitOk;
}

}  // namespace

std::vector<Command> CaptureCommands() {
    return {
        {"capture",
         "capture one saved page under an address",
         "Usage: pathmere capture ADDRESS [FILE]\n"
         "\n"
         "Captures one page as the browser does when it has loaded it: the address,\n"
         "the title from the page's title element and the body's HTML go to the\n"
         "module's browser helper object, which indexes the page's words. FILE is a\n"
         "saved HTML page; without it, or with -, the page is read from standard\n"
         "input. Returns when the page is written to the store.\n"
         "\n"
         "The page's text is decoded from its byte-order mark, its declared charset,\n"
         "or else UTF-8 (Windows-1252 when the bytes are not UTF-8). Binary files are\n"
         "refused, and so is an address longer than the 3999 bytes Pathmere keeps.\n"
         "The address printed is the one stored, in the module's 8-bit characters\n"
         "(a character they lack is stored as ?).\n",
         {},
         RunCapture},
        {"import",
         "import files and folders of saved HTML pages",
         "Usage: pathmere import [--no-progress] PATH...\n"
         "\n"
         "Captures every saved HTML page in the files and folders given (folders are\n"
         "walked recursively for .html, .htm, .xhtml and .shtml files), each under its\n"
         "file:// address. A file named here with another name is taken when its\n"
         "first bytes are HTML's, as a browser decides; other files are counted as\n"
         "ignored. Import reads saved files only: pages on the web are captured by\n"
         "the browser as you visit them. On a terminal a progress bar shows the pages\n"
         "done, pages per second and the time left; a summary follows at the end.\n"
         "Unreadable and binary files, and pages whose address is longer than the\n"
         "3999 bytes Pathmere keeps, are reported and skipped; the import goes on.\n"
         "\n"
         "Ctrl-C stops the import once the page being stored is written, and says\n"
         "how many pages were stored; running the same import again finishes it (a\n"
         "page imported again replaces itself, never doubles).\n"
         "\n"
         "Options:\n"
         "  --no-progress  no progress bar, even on a terminal\n"
         "\n"
         "Exit status: 0 when every page was imported, 3 when some were skipped or\n"
         "the module could not store them, 130 when stopped by Ctrl-C.\n",
         {{"no-progress", false}},
         RunImport},
    };
}
