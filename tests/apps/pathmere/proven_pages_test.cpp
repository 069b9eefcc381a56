// What the store can prove about its pages, met by the command line with
// real damaged files: a page-name file with a byte flipped, cut or zeroed,
// and a words record with a run of zeros that its reader still takes. check
// names the file (status 4), status lists the record, repair mends or drops
// it and names the pages lost, and afterwards check finds the store sound
// and every page that was not lost is still found by its own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/pathmere/cli_sandbox.h"
#include "dictionary/dictionary.h"
#include "platform/le_coding.h"
#include "store/bucket_format.h"
#include "support/bucket_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 40;

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file of a folder and its bytes; written back whole by Restore.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file()) files[item.path()] = CliSandbox::ReadAll(item.path());
    return files;
}

void Restore(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file() && !files.count(item.path())) fs::remove(item.path());
    for (const auto& [path, bytes] : files) WriteAll(path, bytes);
}

// A word of letters only (digits are no word characters) of page i.
std::string OwnWord(int i) {
    return std::string("word") + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26);
}

// A store of kPages imported pages, each with a word of its own.
class ProvenStore {
  public:
    ProvenStore() {
        for (int i = 0; i < kPages; ++i)
            box.WritePage("page" + std::to_string(i) + ".html", "Page", "common " + OwnWord(i));
        EXPECT_EQ(box.Run({"import", box.Root() + "/pages"}).status, 0);
        // The page-name file and bucket of the dictionary with the most pages.
        size_t most = 0;
        for (const auto& entry : fs::directory_iterator(box.DataFolder())) {
            const std::string path = entry.path();
            if (!path.ends_with("_u0.ini")) continue;
            const std::string text = CliSandbox::ReadAll(path);
            const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
            if (lines > most) {
                most = lines;
                names = path;
                bucket = path.substr(0, path.size() - 7) + ".dds";
            }
        }
        EXPECT_GE(most, 3u) << "a dictionary of at least two pages";
    }

    // The addresses found by their own word, by page number.
    std::set<int> FoundPages() const {
        std::set<int> found;
        for (int i = 0; i < kPages; ++i)
            if (box.Run({"all", OwnWord(i)}).status == 0) found.insert(i);
        return found;
    }

    CliSandbox box;
    std::string names;
    std::string bucket;
};

// Damages a store, then: check names what, status lists a damaged record,
// repair mends it and says so, check finds the store sound, and every page
// repair did not name is still found by its word (a page whose name is gone
// is named "(no name)": at most that many pages are lost unnamed).
void ExpectCaughtAndRepaired(ProvenStore& store, const std::string& damagedFile,
                             const std::string& expected) {
    const CliRun check = store.box.Run({"check"});
    EXPECT_EQ(check.status, 4) << check.out << check.err;
    EXPECT_NE(check.out.find(damagedFile), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(expected), std::string::npos) << check.out;
    const CliRun status = store.box.Run({"status"});
    EXPECT_NE(status.out.find("Damaged:"), std::string::npos) << status.out;

    const CliRun repair = store.box.Run({"repair", "--yes"});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    const CliRun after = store.box.Run({"check"});
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    const std::set<int> found = store.FoundPages();
    size_t unnamedLost = 0;
    for (int i = 0; i < kPages; ++i) {
        const std::string page = "page" + std::to_string(i) + ".html";
        if (!found.count(i) && repair.out.find("/" + page + "\n") == std::string::npos)
            ++unnamedLost;
    }
    size_t noName = 0;
    for (const std::string& line : repair.OutLines()) noName += line == "      (no name)" ? 1 : 0;
    EXPECT_LE(unnamedLost, noName) << repair.out;
}

TEST(CliProvenPages, DamagedPageNameFileIsCaughtAndMended) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        const char* expected;
    };
    const Case cases[] = {
        {"a bit of an address flipped (mended from its sum)",
         [](std::string t) {
             t[t.find("page") + 1] ^= 0x01;
             return t;
         },
         "has a flipped bit"},
        {"two bits of an address flipped",
         [](std::string t) {
             t[t.find("page") + 1] ^= 0x03;
             return t;
         },
         "an address that is not its own"},
        {"a page's number changed",
         [](std::string t) {
             t[t.find("\n1=") + 1] = '7';
             return t;
         },
         "page 1 is named under number 7"},
        {"the section line flipped",
         [](std::string t) {
             t[1] = 'n';
             return t;
         },
         "has no [main] line"},
        {"a line break flipped",
         [](std::string t) {
             t[t.find('\n', 8)] = ' ';
             return t;
         },
         "has no address"},
        {"cut inside a line", [](std::string t) { return t.substr(0, t.size() - 5); },
         "ends inside line"},
        {"a run zeroed",
         [](std::string t) {
             for (size_t i = 10; i < 30 && i < t.size(); ++i) t[i] = '\0';
             return t;
         },
         "is not a page's name"},
        {"a line break zeroed, joining two names",
         [](std::string t) {
             t[t.find('\n', 8)] = '\0';
             return t;
         },
         "is not a page's name"},
        {"the last letter of an address upper case (its probe still leads to the page)",
         [](std::string t) {
             t[t.find(".html\n") + 4] = 'L';
             return t;
         },
         "has a flipped bit"},
        {"a blank at a name's end",
         [](std::string t) {
             t[t.find('\n', 8) - 1] = ' ';
             return t;
         },
         "is not a page's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProvenStore store;
        ASSERT_FALSE(store.names.empty());
        WriteAll(store.names, c.damage(CliSandbox::ReadAll(store.names)));
        ExpectCaughtAndRepaired(store, store.names, c.expected);
    }
}

// The last letter of an address one lower: its key hash is one lower, so the
// probe of the name walks on to the page's key, but the words of that
// address do not find the page. The name is at fault, not the words record: the
// page is named untrusted and dropped alone, and the others stay.
TEST(CliProvenPages, NameThatLeadsToItsPageButIsNotItsOwnLosesOnlyThatPage) {
    ProvenStore store;
    ASSERT_FALSE(store.names.empty());
    std::string text = CliSandbox::ReadAll(store.names);
    // "...pageN.html" becomes "...pageN.htmk".
    const size_t last = text.find(".html\n") + 4;
    ASSERT_LT(last, text.size()) << text;
    text[last] = 'k';
    WriteAll(store.names, text);
    const CliRun check = store.box.Run({"check"});
    EXPECT_EQ(check.status, 4) << check.out << check.err;
    EXPECT_NE(check.out.find("page 0 of u0 has an address that is not its own"), std::string::npos)
        << check.out;
    const CliRun repair = store.box.Run({"repair", "--yes"});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_NE(repair.out.find("not name its pages as written (1 page)\n      file://"),
              std::string::npos)
        << repair.out;
    const CliRun after = store.box.Run({"check"});
    EXPECT_EQ(after.status, 0) << after.out << after.err;
    EXPECT_EQ(store.FoundPages().size(), static_cast<size_t>(kPages - 1)) << repair.out;
}

// A store written before the page-name files had their sums files: it is
// judged as before, sound, and every page is found.
TEST(CliProvenPages, StoreWithoutSumsFilesChecksSound) {
    ProvenStore store;
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(store.box.DataFolder()))
        if (entry.path().extension() == ".sums") removed += fs::remove(entry.path()) ? 1 : 0;
    EXPECT_GT(removed, 0);
    const CliRun check = store.box.Run({"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(store.FoundPages().size(), static_cast<size_t>(kPages));
}

// A pages record that reads, but not as its writer writes it: a table that
// gives one number or one key to two pages, or a count zeroed (an empty
// table with the pages' bytes after it). Check and status list it, its
// dictionary is dropped whole, and no page-name file is written with a
// number twice.
TEST(CliProvenPages, PagesRecordNotAsWrittenIsCaught) {
    // The record: version, count, the pages' keys, then (number, time) pairs.
    const auto key = [](std::string& r, uint32_t page) -> char* { return &r[5 + 4 * page]; };
    const auto number = [](std::string& r, uint32_t page) -> char* {
        return &r[5 + 4 * le::DecodeFixed32(le::BytesOf(r) + 1) + 6 * page];
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* expected;
    } cases[] = {
        {"a number twice", [&](std::string& r) { std::copy_n(number(r, 0), 2, number(r, 1)); },
         "two pages have the number"},
        {"a key twice", [&](std::string& r) { std::copy_n(key(r, 0), 4, key(r, 1)); },
         "two pages have the key"},
        {"the count zeroed", [](std::string& r) { std::fill_n(&r[1], 4, '\0'); },
         "bytes follow its table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProvenStore store;
        ASSERT_FALSE(store.bucket.empty());
        std::string file = CliSandbox::ReadAll(store.bucket);
        const BucketExtent pages = BucketDirectoryOf(file)["u0"];
        const auto at = static_cast<size_t>(pages.offset);
        std::string record = file.substr(at, static_cast<size_t>(pages.size));
        ASSERT_GE(le::DecodeFixed32(le::BytesOf(record) + 1), 2u);
        c.damage(record);
        file.replace(at, record.size(), record);
        WriteAll(store.bucket, file);
        ExpectCaughtAndRepaired(store, store.bucket, c.expected);
    }
}

// Runs of zeros across the words record: wherever the record's own reader
// still takes one, check must not call the store sound.
TEST(CliProvenPages, ZeroedRunInAWordsRecordIsCaught) {
    ProvenStore store;
    ASSERT_FALSE(store.bucket.empty());
    const std::string sound = CliSandbox::ReadAll(store.bucket);
    const BucketExtent entry = BucketDirectoryOf(sound)["0"];
    ASSERT_GT(entry.size, 64);
    const struct {
        size_t offset, size;
    } words{static_cast<size_t>(entry.offset), static_cast<size_t>(entry.size)};
    const size_t run = std::max<size_t>(16, words.size / 8);
    const auto before = Snapshot(store.box.DataFolder());
    int taken = 0;
    for (size_t at = 5; at + run <= words.size && taken < 3; at += 7) {
        std::string record = sound.substr(words.offset, words.size);
        std::fill(record.begin() + static_cast<std::ptrdiff_t>(at),
                  record.begin() + static_cast<std::ptrdiff_t>(at + run), '\0');
        CDictionary dictionary;
        const uint8_t* p = le::BytesOf(record);
        if (!dictionary.ReadWords(&p, p + record.size(), PageMask::Full())) continue;
        ++taken;
        SCOPED_TRACE("zeros at " + std::to_string(at));
        std::string file = sound;
        file.replace(words.offset, words.size, record);
        WriteAll(store.bucket, file);
        ExpectCaughtAndRepaired(store, store.bucket, "words record 0");
        Restore(store.box.DataFolder(), before);
    }
    EXPECT_GT(taken, 0) << "no run of zeros the reader takes";
}

}  // namespace

namespace {

// A directory record zeroed in place reads as the directory's end, which
// would hide every key after it: check sees the bytes left after that end.
TEST(CliProvenPages, DirectoryEndingEarlyIsCaught) {
    ProvenStore store;
    ASSERT_FALSE(store.bucket.empty());
    std::string file = CliSandbox::ReadAll(store.bucket);
    const size_t directory = le::DecodeFixed32(le::BytesOf(file) + 8);
    file[directory] = file[directory + 1] = '\0';
    WriteAll(store.bucket, file);
    // The status report lists it too, with the pages the lost keys held.
    ExpectCaughtAndRepaired(store, store.bucket, "the directory ends");
}

// A header whose directory fields are zeroed names no directory, which the
// writer never leaves: the file is damaged, not a bucket without keys.
TEST(CliProvenPages, HeaderNamingNoDirectoryIsCaught) {
    ProvenStore store;
    ASSERT_FALSE(store.bucket.empty());
    std::string file = CliSandbox::ReadAll(store.bucket);
    std::fill(file.begin() + 8, file.begin() + 16, '\0');
    WriteAll(store.bucket, file);
    ExpectCaughtAndRepaired(store, store.bucket, "damaged header or directory");
}

}  // namespace
