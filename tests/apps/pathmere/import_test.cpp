// "import": folders walked recursively, every HTML page captured under its
// file:// address, other files left alone, bad files reported and skipped
// without stopping, and a summary at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "apps/common/page_body_limit.h"
#include "apps/pathmere/cli_sandbox.h"

namespace {

// A page file larger than the body Pathmere keeps is read only up to the
// limit: the page is stored with the words before the cut.
TEST(CliImport, APageOverTheBodyLimitIsStoredWithItsBeginning) {
    CliSandbox box;
    std::string filler;
    for (size_t i = 0; filler.size() < kMaxPageBodyBytes + (1u << 20); ++i)
        filler += "<p>lorem ipsum dolor</p>\n";
    const std::string page =
        box.WritePage("huge.html", "Huge", "<p>headword</p>" + filler + "<p>tailword</p>");
    CliRun run = box.Run({"import", page});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Imported 1 page"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("huge.html: only its first 8 MiB are read"), std::string::npos)
        << run.err;
    EXPECT_NE(box.Run({"all", "headword"}).out.find("huge.html"), std::string::npos);
    EXPECT_EQ(box.Run({"all", "tailword"}).out.find("huge.html"), std::string::npos);
}

TEST(CliImport, FoldersAreWalkedAndEveryPageFound) {
    CliSandbox box;
    std::vector<std::string> pages;
    for (const char* name :
         {"top.html", "a/one.htm", "a/b/two.HTML", "a/b/c/three.xhtml", "z/with space.html"})
        pages.push_back(box.WritePage(std::string("tree/") + name, "Shared heading",
                                      std::string("unique ") + name));
    box.WriteFile("tree/notes.txt", "shared heading in a text file");
    box.WriteFile("tree/a/readme", "shared heading");
    std::string single =
        box.WritePage("single.page", "Shared heading", "named on the command line");

    CliRun run = box.Run({"import", box.Root() + "/pages/tree", single});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no terminal: no progress bar
    EXPECT_NE(run.out.find("Imported 6 pages"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0 skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 other files ignored"), std::string::npos) << run.out;

    CliRun all = box.Run({"all", "shared", "heading"});
    ASSERT_EQ(all.status, 0);
    std::vector<std::string> found = all.OutLines();
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected;
    for (const std::string& p : pages) expected.push_back(CliSandbox::AddressOf(p));
    expected.push_back(CliSandbox::AddressOf(single));
    for (std::string& e : expected) {
        size_t space = e.find(' ');
        if (space != std::string::npos)
            e.replace(space, 1, "%20");  // addresses are percent-encoded
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(box.Run({"all", "unique", "three.xhtml"}).OutLines().size(), 1u);
}

// The address of a file with every printable ASCII sign and a letter outside
// ASCII in its name, as Chromium shows it when it opens the file.
TEST(CliImport, AddressesAsTheBrowserShowsThem) {
    CliSandbox box;
    std::string file = box.WritePage("signs/a b!\"$%&'()*+,-.:;<=>?@[\\]^_`{|}~\xC3\xA9#x.html",
                                     "Signs", "punctuated");
    ASSERT_EQ(box.Run({"import", file}).status, 0);
    EXPECT_EQ(box.Run({"all", "punctuated"}).out,
              "file://" + box.Root() +
                  "/pages/signs/"
                  "a%20b!%22$%25&'()*+,-.:%3B%3C=%3E%3F@[%5C]%5E_%60%7B%7C%7D~%C3%A9%23x.html\n");
}

TEST(CliImport, BadFilesAreReportedAndSkippedNeverAStop) {
    CliSandbox box;
    box.WritePage("mixed/good1.html", "Good", "keeper");
    box.WriteFile("mixed/image.html", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    box.WriteFile("mixed/empty.html", "");
    box.WritePage("mixed/good2.html", "Good", "keeper");
    std::string binaryNamed = box.WriteFile("named.bin", std::string("\0\0\0\0", 4));
    // Skipped paths are told with "." and ".." worked out, as addresses are.
    std::string missing = box.Root() + "/pages/./mixed/../missing.html";

    CliRun run =
        box.Run({"import", "--no-progress", box.Root() + "/pages/mixed", binaryNamed, missing});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Imported 3 pages"), std::string::npos)
        << run.out;  // the empty page too
    EXPECT_NE(run.out.find("2 skipped; 1 other file ignored"), std::string::npos) << run.out;
    ASSERT_EQ(run.ErrLines().size(), 3u) << run.err;
    for (const std::string& line : run.ErrLines())
        EXPECT_EQ(line.rfind("pathmere: import: ", 0), 0u) << line;
    EXPECT_NE(run.err.find("image.html: binary"), std::string::npos) << run.err;
    // A file named without a page's name is no page unless it starts as one.
    EXPECT_NE(run.err.find("ignored " + binaryNamed + ": not an HTML page"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" " + box.Root() + "/pages/missing.html: no such file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(box.Run({"all", "keeper"}).OutLines().size(), 2u);
}

// A folder's files are taken in the order of their paths element by element
// (a folder "a" before "a-b.html" and "a.html"), not of their bytes; the
// skipped files are told in that order.
TEST(CliImport, FilesAreTakenInPathOrder) {
    CliSandbox box;
    const std::string binary("\0\0\0\0", 4);
    for (const char* name : {"ordered/a0.html", "ordered/a.html", "ordered/a-b.html",
                             "ordered/a/x.html", "ordered/a/b/y.html"})
        box.WriteFile(name, binary);
    CliRun run = box.Run({"import", "--no-progress", box.Root() + "/pages/ordered"});
    EXPECT_EQ(run.status, 3);
    std::vector<std::string> told;
    for (const std::string& line : run.ErrLines()) {
        const size_t from = line.find("/ordered/"), to = line.find(": binary");
        ASSERT_NE(from, std::string::npos) << line;
        told.push_back(line.substr(from + 9, to - from - 9));
    }
    EXPECT_EQ(told, (std::vector<std::string>{"a/b/y.html", "a/x.html", "a-b.html", "a.html",
                                              "a0.html"}));
}

// Paths that are no regular file are opened without waiting and refused:
// a FIFO named as a page never hangs the import, whether named on the
// command line or met in a folder, and FIFOs, link loops and dangling links
// with a page's name are told and counted; links to folders and other files
// are counted as ignored.
TEST(CliImport, NoRegularFileIsToldAndCountedNeverAHang) {
    CliSandbox box;
    namespace fs = std::filesystem;
    box.WritePage("special/good.html", "Good", "regular");
    const std::string folder = box.Root() + "/pages/special";
    ASSERT_EQ(::mkfifo((folder + "/fifo.html").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder + "/other.fifo").c_str(), 0600), 0);
    fs::create_symlink(folder + "/loop.html", folder + "/loop.html");
    fs::create_symlink(folder + "/missing.html", folder + "/dangling.html");
    fs::create_directory(box.Root() + "/pages/elsewhere");
    fs::create_symlink(box.Root() + "/pages/elsewhere", folder + "/linked");
    const std::string direct = box.Root() + "/pages/direct.html";
    ASSERT_EQ(::mkfifo(direct.c_str(), 0600), 0);

    CliRun run = box.Run({"import", "--no-progress", folder, direct});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Imported 1 page "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("4 skipped"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 other files ignored"), std::string::npos) << run.out;
    for (const char* told :
         {"special/fifo.html: not a regular file", "special/loop.html: a link loop",
          "special/dangling.html: a dangling link", "direct.html: cannot read: not a regular file"})
        EXPECT_NE(run.err.find(told), std::string::npos) << told << "\n" << run.err;

    CliRun capture = box.Run({"capture", "https://fifo.example/", direct});
    EXPECT_NE(capture.status, 0);
    EXPECT_NE(capture.err.find("not a regular file"), std::string::npos) << capture.err;
}

TEST(CliImport, UnreadableFilesAndFolders) {
    CliSandbox box;
    if (!box.PermissionsAreEnforced()) GTEST_SKIP() << "permissions do not stop this user";
    namespace fs = std::filesystem;
    box.WritePage("locked/open.html", "Open", "reachable");
    std::string closedFile = box.WritePage("locked/closed.html", "Closed", "reachable");
    std::string closedFolder = box.Root() + "/pages/locked/inner";
    box.WritePage("locked/inner/deep.html", "Deep", "reachable");
    fs::permissions(closedFile, fs::perms::none);
    fs::permissions(closedFolder, fs::perms::none);
    CliRun run = box.Run({"import", box.Root() + "/pages/locked"});
    fs::permissions(closedFolder, fs::perms::owner_all);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Imported 1 page "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("closed.html: cannot read: Permission denied"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("inner"), std::string::npos) << run.err;
}

TEST(CliImport, ImportingAgainKeepsOnePagePerAddress) {
    CliSandbox box;
    std::string page = box.WritePage("again/p.html", "Again", "repeated");
    // The same file by its absolute path and by a relative one with "..":
    // one address.
    for (const char* path : {"", "pages/../pages/again/./p.html"})
        ASSERT_EQ(box.Run({"import", *path ? path : box.Root() + "/pages/again"}).status, 0);
    EXPECT_EQ(box.Run({"all", "repeated"}).out, CliSandbox::AddressOf(page) + "\n");
    CliRun status = box.Run({"status"});
    EXPECT_NE(status.out.find("Pages stored:   1\n"), std::string::npos) << status.out;
}

TEST(CliImport, ProgressBarOnlyOnATerminal) {
    CliSandbox box;
    for (int i = 0; i < 20; ++i)
        box.WritePage("many/p" + std::to_string(i) + ".html", "Many", "pages");
    CliRun shown = box.RunOnTerminal({"import", box.Root() + "/pages/many"});
    if (shown.status == -1) GTEST_SKIP() << "no script(1) to make a terminal";
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\r["), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("] 20/20 pages  "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(" left"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Imported 20 pages"), std::string::npos) << shown.out;
    // Every drawing of the bar has the same width, whatever its figures.
    std::set<size_t> widths;
    for (size_t at = shown.out.find("\r["); at != std::string::npos;
         at = shown.out.find("\r[", at + 1)) {
        size_t end = shown.out.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos);
        widths.insert(end - at);
    }
    EXPECT_EQ(widths.size(), 1u) << shown.out;

    CliRun quiet = box.RunOnTerminal({"import", "--no-progress", box.Root() + "/pages/many"});
    EXPECT_EQ(quiet.out.find(" left"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("Imported 20 pages"), std::string::npos) << quiet.out;
}

TEST(CliImport, UnwritableDataFolderStopsBeforeAnything) {
    CliSandbox box;
    box.WritePage("x/p.html", "P", "text");
    box.WriteFile(box.DataFolder(), "in the way");
    CliRun run = box.Run({"import", box.Root() + "/pages/x"});
    EXPECT_EQ(run.status, 3);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("data folder"), std::string::npos);
    EXPECT_EQ(run.out, "");
}

}  // namespace

namespace {

// Two pages of Debian's cppreference-doc-en-html whose import addresses share
// one page key in one bucket: both are stored, each with its own words.
TEST(CliImport, PagesWhoseAddressesShareAKeyAreBothStored) {
    const std::string folder = "/usr/share/cppreference/doc/html/en/cpp/numeric/";
    const std::string a = folder + "valarray.html";
    const std::string b = folder + "valarray/slice_array/slice_array.html";
    if (!std::filesystem::exists(a) || !std::filesystem::exists(b))
        GTEST_SKIP() << "cppreference-doc-en-html is not installed";
    CliSandbox box;
    CliRun import = box.Run({"import", "--no-progress", a, b});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(box.Run({"status"}).out.rfind("Pages stored:   2\n", 0), 0u);
    // Words that only one of the two pages holds, and one both hold.
    EXPECT_EQ(box.Run({"all", "blas"}).out, "file://" + a + "\n");
    EXPECT_EQ(box.Run({"all", "implicitly"}).out, "file://" + b + "\n");
    EXPECT_EQ(box.Run({"all", "valarray"}).OutLines().size(), 2u);
    // Forgetting one leaves the other.
    ASSERT_EQ(box.Run({"next", "implicitly"}).out, "file://" + b + "\n");
    box.Run({"forget", "implicitly"});
    EXPECT_EQ(box.Run({"all", "implicitly"}).status, 1);
    EXPECT_EQ(box.Run({"all", "valarray"}).out, "file://" + a + "\n");
    EXPECT_EQ(box.Run({"status"}).out.rfind("Pages stored:   1\n", 0), 0u);
}

// A file named directly is read as HTML by its name, or else when its first
// bytes start as HTML does (as a browser decides); a plain text file such as
// /etc/hostname is no page and is counted as ignored, not stored.
TEST(CliImport, AFileNamedDirectlyIsAPageOnlyWhenItIsHtml) {
    CliSandbox box;
    struct Case {
        const char* name;
        std::string bytes;
        bool page;
    };
    const Case cases[] = {
        {"hostname", "buildhost\n", false},
        {"notes.txt", "sniffword in plain text, <p> later\n", false},
        {"data.bin", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
        {"saved.txt", "<!DOCTYPE html><title>sniffword one</title>", true},
        {"fragment", "\xEF\xBB\xBF  \n<p>sniffword two</p>", true},
        {"commented", "<!-- saved --><html><body>sniffword three</body></html>", true},
        {"upper.HTM", "sniffword four, named as a page", true},
    };
    std::vector<std::string> operands = {"import", "--no-progress"};
    size_t pages = 0;
    for (const Case& c : cases) {
        operands.push_back(box.WriteFile(c.name, c.bytes));
        pages += c.page;
    }
    CliRun run = box.Run(operands);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Imported 4 pages"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; 0 skipped; 3 other files ignored."), std::string::npos) << run.out;
    std::set<std::string> found;
    for (const std::string& line : box.Run({"all", "sniffword"}).OutLines()) found.insert(line);
    for (const Case& c : cases)
        EXPECT_EQ(found.count(CliSandbox::AddressOf(box.Root() + "/pages/" + c.name)),
                  c.page ? 1u : 0u)
            << c.name;
    EXPECT_EQ(found.size(), pages);
}

// A web address given to import is shown as given (not as a mangled path),
// with what import reads and how pages from the web are captured.
TEST(CliImport, AWebAddressSaysWhereWebPagesComeFrom) {
    CliSandbox box;
    const std::string address = "https://www.postgresql.org/docs/";
    CliRun run = box.Run({"import", "--no-progress", address});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "pathmere: import: warning: skipped " + address +
                           ": import reads saved pages from files and folders; pages on the web "
                           "are captured by the browser as you visit them\n");
    EXPECT_NE(run.out.find("Imported 0 pages"), std::string::npos) << run.out;
    // A missing file is still told as one.
    CliRun missing = box.Run({"import", "--no-progress", "no-such-file.html"});
    EXPECT_EQ(missing.err, "pathmere: import: warning: skipped " + box.Root() +
                               "/no-such-file.html: no such file or folder\n");
}

// The address of a page must fit whole in the page-name file (3999 bytes):
// a longer one is skipped with the reason, never stored cut.
TEST(CliImport, APageWhoseAddressIsTooLongIsSkipped) {
    CliSandbox box;
    // Folders of up to 200 bytes a name, deep enough for a file whose address
    // is 4002 bytes, while its path stays within what the system takes.
    const size_t pathLength = 3995 - std::string("/page.html").size();
    std::string folder = "deep";
    while ((box.Root() + "/pages/" + folder).size() < pathLength) {
        const size_t room = pathLength - (box.Root() + "/pages/" + folder).size() - 1;
        folder += "/" + std::string(std::min<size_t>(room ? room : 1, 200), 'd');
    }
    box.WritePage(folder + "/page.html", "Deep", "deepword");
    box.WritePage("near/page.html", "Near", "deepword");
    CliRun run = box.Run({"import", "--no-progress", box.Root() + "/pages"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("Imported 1 page "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("/page.html: the address is "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" bytes long; Pathmere keeps addresses of at most 3999 bytes"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(
        box.Run({"all", "deepword"}).OutLines(),
        std::vector<std::string>{CliSandbox::AddressOf(box.Root() + "/pages/near/page.html")});
}

// Ctrl-C (SIGINT) during a real import: the page being stored is finished,
// the count stored is said, and the status is 130. Every page counted is
// found, none is counted that is not; the same import again finishes the
// work without doubling a page.
TEST(CliImport, CtrlCStopsAtAPageAndSaysHowManyWereStored) {
    CliSandbox box;
    constexpr int kPages = 300;
    for (int i = 0; i < kPages; ++i)
        box.WritePage("many/p" + std::to_string(i) + ".html", "Many", "stopword");
    const std::string out = box.Root() + "/import.out", err = box.Root() + "/import.err";
    const std::string command =
        box.ExecCommand({"import", "--no-progress", box.Root() + "/pages/many"}, out, err);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the first page-name file is there, pages are being stored.
    bool storing = false;
    for (int tries = 0; tries < 30000 && !storing; ++tries) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(box.DataFolder(), ec))
            storing = storing || entry.path().extension() == ".ini";
        if (!storing) usleep(1000);
    }
    ASSERT_TRUE(storing);
    ASSERT_EQ(kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::ifstream errFile(err);
    std::string line;
    std::getline(errFile, line);
    size_t stored = 0;
    char rest[128] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "pathmere: import: interrupted: %zu of 300 pages %127[^\n]",
                          &stored, rest),
              2)
        << line;
    EXPECT_STREQ(rest, "stored; run the same import again to finish");
    EXPECT_LT(stored, static_cast<size_t>(kPages));
    EXPECT_EQ(box.Run({"all", "stopword"}).OutLines().size(), stored);

    CliRun again = box.Run({"import", "--no-progress", box.Root() + "/pages/many"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(box.Run({"all", "stopword"}).OutLines().size(), static_cast<size_t>(kPages));
}

}  // namespace
