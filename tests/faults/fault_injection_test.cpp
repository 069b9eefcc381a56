// Fault injection: every call that storing, forgetting or checking a page
// makes on the file system is failed in turn (as a failing device would:
// opens, reads, writes, syncs, cuts, renames, descriptions, lists and
// removals, with EIO), the disk is filled from each write, sync and cut on
// (ENOSPC), each read is cut short (half its bytes, then the end of the
// file), and the files a folder's list names vanish before they are opened
// (ENOENT). Each time the pages stored before must all still be found, the
// store must pass the checker, and the failure must be reported (the
// operation says it failed, or the error log gained a message) or have done
// no harm.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/faulty_file_system.h"
#include "search/store_check.h"
#include "services/error_log.h"
#include "store/damaged_records.h"
#include "store/page_record.h"
#include "support/address_words.h"
#include "support/forget_kept_files.h"
#include "support/page_store_fixture.h"

namespace {

using platform::FaultKind;
using platform::FaultPlan;
using platform::FileCall;

// Which calls each kind of fault is tried on.
struct FaultFamily {
    FaultKind kind;
    std::vector<FileCall> calls;
    const char* name;
};

const FaultFamily kFamilies[] = {
    {FaultKind::kError,
     {FileCall::kOpen, FileCall::kRead, FileCall::kWrite, FileCall::kSync, FileCall::kTruncate,
      FileCall::kRename, FileCall::kDescribe, FileCall::kList, FileCall::kRemove},
     "failed"},
    {FaultKind::kFullDisk,
     {FileCall::kWrite, FileCall::kSync, FileCall::kTruncate},
     "disk full from"},
    {FaultKind::kShortRead, {FileCall::kRead}, "cut short"},
    {FaultKind::kVanished, {FileCall::kList}, "files gone after"},
};

std::string WordOf(int n) {
    std::string word = "w";
    for (n += 26; n; n /= 26) word += static_cast<char>('a' + n % 26);
    return word;
}

std::string AddressOf(const std::string& name) { return "https://faults.example/" + name; }

// Stores a page as the indexing worker does; Save()'s answer.
bool StorePage(const std::string& address, const std::vector<std::string>& words) {
    CPageRecord record(*g_pageStore, address.c_str(), "w");
    CDictionary* dictionary = record.Dictionary();
    if (dictionary && record.Mask().Any()) AddAddressWords(*dictionary, record.Mask(), address);
    if (dictionary && record.Mask().Any())
        for (const std::string& word : words)
            dictionary->AddWord(record.Mask(), word.data(), static_cast<int>(word.size()));
    return record.Save();
}

// The addresses of the pages whose words hold word, read bucket by bucket.
std::set<std::string> PagesWith(const std::string& word) {
    std::set<std::string> found;
    for (uint32_t n = 0; n < g_pageStore->BucketCount(); ++n) {
        CStoreBucket bucket(*g_pageStore, n);
        for (const StoreKeyRecord& record : bucket.Keys()) {
            if (!IsPagesKey(record.key.c_str())) continue;
            std::string pages, words;
            const StoreKeyRecord* wordsRecord = bucket.FindKey(WordsKeyOf(record.key).c_str());
            if (!wordsRecord || !bucket.ReadKeyRecord(record, &pages) ||
                !bucket.ReadKeyRecord(*wordsRecord, &words))
                continue;
            CDictionary dictionary;
            auto* p = reinterpret_cast<const uint8_t*>(pages.data());
            auto* w = reinterpret_cast<const uint8_t*>(words.data());
            if (!dictionary.ReadPages(&p, p + pages.size(), false, kNoPageKey) ||
                !dictionary.ReadWords(&w, w + words.size(), PageMask::Full()))
                continue;
            const PageMask mask =
                dictionary.FindWord(PageMask::Full(), word.data(), static_cast<int>(word.size()));
            const CPageNameFile names(std::string(g_dataFolder) + "/" + std::to_string(n) + "_" +
                                      record.key + ".ini");
            for (int bit = 0; bit < PageMask::kBits; ++bit)
                if (mask.Test(bit)) found.insert(names.ReadName(bit));
        }
    }
    return found;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many problems the checker reports; each is a test failure unless a
// fault was injected on purpose.
int Problems(bool expected = false) {
    const StoreProblemReport fail = [](void*, const char* line) {
        ADD_FAILURE() << "check: " << line;
    };
    return CheckStores(g_pageStore, g_termStore, expected ? nullptr : fail, nullptr).problems;
}

class FaultInjection : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.built);
        for (int i = 0; i < kBefore; ++i) {
            ASSERT_TRUE(StorePage(AddressOf("before" + std::to_string(i)), {"kept", WordOf(i)}));
            before.insert(AddressOf("before" + std::to_string(i)));
        }
    }

    // Every page stored before is still found, by the shared word and by
    // its own, and the store is sound.
    void ExpectNothingLost(const std::string& what) {
        SCOPED_TRACE(what);
        const std::set<std::string> kept = PagesWith("kept");
        for (const std::string& address : before) EXPECT_TRUE(kept.count(address)) << address;
        for (int i = 0; i < kBefore; i += 7)
            EXPECT_TRUE(PagesWith(WordOf(i)).count(AddressOf("before" + std::to_string(i))));
        EXPECT_EQ(Problems(), 0);
    }

    // Runs operation(n) (true when it says it succeeded) under each fault of
    // family in turn; a fault it did not report must have done no harm to it
    // either (done(n): its effect is whole). Returns how many faults were met.
    template <class Operation, class Done>
    int EachFault(const FaultFamily& family, Operation operation, Done done) {
        platform::CFaultyFileSystem counting{FaultPlan()};
        {
            ForgetKeptFiles();
            platform::FileSystemGuard guard(counting);
            operation(-1);
        }
        int points = 0;
        for (FileCall call : family.calls) {
            for (int at = 0; at < counting.Calls(call); ++at) {
                const std::string what = std::string(family.name) + " " +
                                         platform::FileCallName(call) + " #" + std::to_string(at);
                SCOPED_TRACE(what);
                platform::CFaultyFileSystem faulty{FaultPlan{call, at, family.kind, EIO}};
                const size_t logged = g_errorLog.Text().size();
                bool succeeded;
                {
                    ForgetKeptFiles();
                    platform::FileSystemGuard guard(faulty);
                    succeeded = operation(points);
                }
                ForgetKeptFiles();
                if (faulty.Faults() == 0) continue;  // this run made fewer such calls
                const bool reported = !succeeded || g_errorLog.Text().size() > logged;
                if (!reported) {
                    EXPECT_TRUE(done(points)) << "a failure neither reported nor harmless";
                }
                ExpectNothingLost(what);
                ++points;
            }
        }
        return points;
    }

    static constexpr int kBefore = 40;
    RuntimeSandbox sandbox;
    std::set<std::string> before;
};

TEST_F(FaultInjection, StoringAPage) {
    for (const FaultFamily& family : kFamilies) {
        const int points = EachFault(
            family,
            [](int n) { return StorePage(AddressOf("new" + std::to_string(n + 1000)), {"fresh"}); },
            [](int n) {
                return PagesWith("fresh").count(AddressOf("new" + std::to_string(n + 1000))) > 0;
            });
        if (family.kind != FaultKind::kVanished) {
            EXPECT_GT(points, 3) << family.name;
        }
        std::printf("storing a page, %s: %d fault points\n", family.name, points);
    }
}

TEST_F(FaultInjection, ForgettingAPage) {
    // Pages that may be forgotten, beside the ones kept: each family forgets
    // pages of its own (a page already forgotten writes nothing), the last
    // of its share in the counting run.
    constexpr int kShare = 50;
    for (int i = 0; i < kShare * static_cast<int>(std::size(kFamilies)); ++i)
        ASSERT_TRUE(StorePage(AddressOf("gone" + std::to_string(i)), {"gone"}));
    int first = 0;
    for (const FaultFamily& family : kFamilies) {
        auto gone = [first](int n) {
            return AddressOf("gone" +
                             std::to_string(first + (n < 0 ? kShare - 1 : n % (kShare - 1))));
        };
        first += kShare;
        const int points = EachFault(
            family,
            [&](int n) {
                const int32_t notSaved = PageRecordsNotSaved();
                g_pageStore->ForgetPage(gone(n).c_str());
                return PageRecordsNotSaved() == notSaved;
            },
            [&](int n) { return PagesWith("gone").count(gone(n)) == 0; });
        if (family.kind != FaultKind::kVanished) {
            EXPECT_GT(points, 2) << family.name;
        }
        std::printf("forgetting a page, %s: %d fault points\n", family.name, points);
    }
}

// The checker only reads: under any fault it reports or finds the store
// sound, and never changes it.
TEST_F(FaultInjection, CheckingTheStore) {
    for (const FaultFamily& family : kFamilies) {
        const int points = EachFault(
            family, [](int) { return Problems(true) == 0; }, [](int) { return true; });
        if (family.kind == FaultKind::kError || family.kind == FaultKind::kShortRead) {
            EXPECT_GT(points, 3) << family.name;
        }
        std::printf("checking the store, %s: %d fault points\n", family.name, points);
    }
}

// Finding the damaged records lists the page-name files of a bucket file
// that cannot be loaded, then reads them: files gone between the list and
// the open, or failing, leave fewer names, never a crash, and the sound
// buckets are not taken for damaged.
TEST_F(FaultInjection, FindingDamagedRecords) {
    const uint32_t damagedBucket = g_pageStore->BucketOf(AddressOf("before0").c_str());
    const std::string path = g_pageStore->BucketPath(damagedBucket);
    const std::string saved = ReadText(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a bucket file at all";
    ForgetKeptFiles();
    auto onlyThatFile = [&] {
        const std::vector<DamagedRecord> found = FindDamagedRecords(*g_pageStore);
        return found.size() == 1 && found[0].bucketNumber == damagedBucket &&
               found[0].pagesKey.empty();
    };
    ASSERT_TRUE(onlyThatFile());
    int points = 0;
    for (const FaultFamily& family : kFamilies) {
        for (FileCall call : family.calls) {
            for (int at = 0; at < 40; ++at) {
                SCOPED_TRACE(std::string(family.name) + " " + platform::FileCallName(call) + " #" +
                             std::to_string(at));
                platform::CFaultyFileSystem faulty{FaultPlan{call, at, family.kind, EIO}};
                std::vector<DamagedRecord> found;
                {
                    ForgetKeptFiles();
                    platform::FileSystemGuard guard(faulty);
                    found = FindDamagedRecords(*g_pageStore);
                }
                if (faulty.Faults() == 0) break;
                ++points;
                for (const DamagedRecord& record : found)
                    EXPECT_EQ(record.bucketNumber, damagedBucket) << record.Describe();
            }
        }
    }
    EXPECT_GT(points, 5);
    std::printf("finding damaged records: %d fault points\n", points);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved;
    ForgetKeptFiles();
    ExpectNothingLost("after the damaged records were looked for");
}

// A page that does not reach the store counts once among the pages not
// saved, however many of its writes failed: on a full disk its name and its
// records both fail, and an import said "16 not stored" of 10 files.
TEST_F(FaultInjection, APageNotStoredCountsOnce) {
    for (const FaultFamily& family : kFamilies) {
        int counted = 0;
        EachFault(
            family,
            [&](int n) {
                const std::string address = AddressOf("once" + std::to_string(n + 1000));
                const int32_t notSaved = PageRecordsNotSaved();
                const bool saved = StorePage(address, {"once"});
                const int32_t added = PageRecordsNotSaved() - notSaved;
                EXPECT_LE(added, 1) << address << " " << family.name;
                EXPECT_EQ(added, saved ? 0 : 1) << address << " " << family.name;
                counted += added;
                return saved;
            },
            [](int) { return true; });
        std::printf("a page not stored, %s: counted %d times\n", family.name, counted);
    }
}

}  // namespace
