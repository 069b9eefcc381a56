// Fault injection: every write, flush, fsync and rename that storing or
// forgetting a page makes is failed in turn (as a failing device would), and
// then the disk is filled from each of those calls on (ENOSPC). Each time the
// pages stored before must all still be found, the store must pass the
// checker, and the failure must be reported (the page record's Save() says
// false, or the error log gained a message).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/file_writes.h"
#include "search/store_check.h"
#include "services/error_log.h"
#include "store/page_record.h"
#include "support/page_store_fixture.h"

namespace {

using platform::FileWrites;

enum Op { kStreamWrite, kStreamFlush, kWrite, kFsync, kRename, kTruncate, kOps };
const char* const kOpNames[kOps] = {"buffered write", "flush",  "write",
                                    "fsync",          "rename", "truncate"};

// The fault plan: which call fails. Calls are counted per kind; the call
// numbered failAt of kind failOp fails, and with fullDisk every write-like
// call from the first failure on fails too, with ENOSPC.
struct FaultPlan {
    int calls[kOps] = {};
    Op failOp = kOps;
    int failAt = -1;
    bool fullDisk = false;
    bool failing = false;
    int failed = 0;

    bool ShouldFail(Op op) {
        const int number = calls[op]++;
        if (fullDisk && failing && op != kRename) return true;
        if (op == failOp && number == failAt) {
            failing = true;
            return true;
        }
        return false;
    }
    int Errno() const { return fullDisk ? ENOSPC : EIO; }
};

FaultPlan* g_plan = nullptr;

bool Fail(Op op) {
    if (!g_plan || !g_plan->ShouldFail(op)) return false;
    ++g_plan->failed;
    errno = g_plan->Errno();
    return true;
}

const platform::FileWriteOperations kDefault = platform::DefaultFileWrites();

void InstallFaults(FaultPlan* plan) {
    g_plan = plan;
    FileWrites() = {
        [](const void* data, size_t size, std::FILE* file) -> size_t {
            return Fail(kStreamWrite) ? 0 : kDefault.streamWrite(data, size, file);
        },
        [](std::FILE* file) -> int {
            return Fail(kStreamFlush) ? EOF : kDefault.streamFlush(file);
        },
        [](int fd, const void* data, size_t size) -> ssize_t {
            return Fail(kWrite) ? -1 : kDefault.write(fd, data, size);
        },
        [](int fd) -> int { return Fail(kFsync) ? -1 : kDefault.fsync(fd); },
        [](const char* from, const char* to) -> int {
            return Fail(kRename) ? -1 : kDefault.rename(from, to);
        },
        [](int fd, off_t length) -> int {
            return Fail(kTruncate) ? -1 : kDefault.truncate(fd, length);
        },
    };
}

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

int Problems() {
    return CheckStores(
               g_pageStore, g_termStore,
               [](void*, const char* line) { ADD_FAILURE() << "check: " << line; }, nullptr)
        .problems;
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

    // Runs operation(n) (true when it says it succeeded) under each fault in
    // turn; a fault it did not report must have done no harm to it either
    // (done(n): its effect is whole). Returns how many faults were met.
    template <class Operation, class Done>
    int EachFault(bool fullDisk, Operation operation, Done done) {
        FaultPlan counting;
        {
            platform::FileWritesGuard guard;
            InstallFaults(&counting);
            operation(-1);
            g_plan = nullptr;
        }
        int points = 0;
        for (int op = 0; op < kOps; ++op) {
            for (int at = 0; at < counting.calls[op]; ++at) {
                if (fullDisk && op == kRename) continue;  // a full disk fails writes only
                const std::string what = std::string(fullDisk ? "disk full from " : "failed ") +
                                         kOpNames[op] + " #" + std::to_string(at);
                SCOPED_TRACE(what);
                FaultPlan plan;
                plan.failOp = static_cast<Op>(op);
                plan.failAt = at;
                plan.fullDisk = fullDisk;
                const size_t logged = g_errorLog.Text().size();
                bool succeeded;
                {
                    platform::FileWritesGuard guard;
                    InstallFaults(&plan);
                    succeeded = operation(points);
                    g_plan = nullptr;
                }
                if (plan.failed == 0) continue;  // this run made fewer such calls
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
    for (bool fullDisk : {false, true}) {
        const int points = EachFault(
            fullDisk,
            [](int n) { return StorePage(AddressOf("new" + std::to_string(n + 1000)), {"fresh"}); },
            [](int n) {
                return PagesWith("fresh").count(AddressOf("new" + std::to_string(n + 1000))) > 0;
            });
        EXPECT_GT(points, 5);
        std::printf("storing a page: %d fault points%s\n", points, fullDisk ? " (disk full)" : "");
    }
}

TEST_F(FaultInjection, ForgettingAPage) {
    // Pages that may be forgotten, beside the ones kept.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(StorePage(AddressOf("gone" + std::to_string(i)), {"gone"}));
    for (bool fullDisk : {false, true}) {
        auto gone = [](int n) { return AddressOf("gone" + std::to_string(n < 0 ? 59 : n % 59)); };
        const int points = EachFault(
            fullDisk,
            [&](int n) {
                const int32_t notSaved = PageRecordsNotSaved();
                g_pageStore->ForgetPage(gone(n).c_str());
                return PageRecordsNotSaved() == notSaved;
            },
            [&](int n) { return PagesWith("gone").count(gone(n)) == 0; });
        EXPECT_GT(points, 3);
        std::printf("forgetting a page: %d fault points%s\n", points,
                    fullDisk ? " (disk full)" : "");
    }
}

// A page that does not reach the store counts once among the pages not
// saved, however many of its writes failed: on a full disk its name and its
// records both fail, and an import said "16 not stored" of 10 files.
TEST_F(FaultInjection, APageNotStoredCountsOnce) {
    for (bool fullDisk : {false, true}) {
        int counted = 0;
        const int points = EachFault(
            fullDisk,
            [&](int n) {
                const std::string address = AddressOf("once" + std::to_string(n + 1000));
                const int32_t notSaved = PageRecordsNotSaved();
                const bool saved = StorePage(address, {"once"});
                const int32_t added = PageRecordsNotSaved() - notSaved;
                EXPECT_LE(added, 1) << address;
                if (PagesWith("once").count(address) == 0) {
                    EXPECT_EQ(added, 1) << address << " is not stored";
                }
                counted += added;
                return saved;
            },
            [](int) { return true; });
        EXPECT_GT(points, 5);
        EXPECT_GT(counted, 0);
    }
}

}  // namespace
