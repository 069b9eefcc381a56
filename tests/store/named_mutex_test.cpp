// The store mutex across threads and real processes (children made with
// fork): mutual exclusion, re-entry by the owner, a killed holder, creation
// status, and concurrent writers into one bucket file.
#include "store/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "host/runtime_context.h"
#include "platform/child_process.h"
#include "platform/file_lock.h"
#include "store/body_store.h"
#include "store/store_bucket.h"
#include "support/store_test_util.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using platform::CProcessPipe;

namespace {

// Wait(milliseconds) from another thread of this process.
uint32_t WaitFromOtherThread(CMclNamedMutex& mutex, uint32_t milliseconds = 0) {
    uint32_t result = 0;
    std::thread other([&] {
        result = mutex.Wait(milliseconds);
        if (result == CMclNamedMutex::kWaitObject0) mutex.Release();
    });
    other.join();
    return result;
}

// Wait(0) from a new child process: its exit status is the wait result's
// class (0 acquired, 1 timed out, 2 failed).
int TryFromChildProcess(CMclNamedMutex& mutex) {
    const int pid = platform::StartChildProcess([&mutex] {
        const uint32_t result = mutex.Wait(0);
        if (result == CMclNamedMutex::kWaitObject0) return mutex.Release() ? 0 : 3;
        return result == CMclNamedMutex::kWaitTimeout ? 1 : 2;
    });
    return platform::WaitChildProcess(pid);
}

// Tests of the mutex itself use a named mutex of their own in a private lock
// folder, so that test programs running at the same time (which take the real
// store mutex) cannot make a "free now" check fail. Tests that go through
// buckets use g_storeMutex and only check "held" with Wait(0).
class NamedMutexTest : public testing::Test {
  protected:
    NamedMutexTest() {
        ScopedEnv env("XDG_RUNTIME_DIR", m_runtime.path().c_str());
        m_mutex.emplace(false, StoreMutexName().c_str(), nullptr);
    }
    CMclNamedMutex& Mutex() { return *m_mutex; }
    const TempDir& Runtime() const { return m_runtime; }

  private:
    TempDir m_runtime;
    std::optional<CMclNamedMutex> m_mutex;
};

constexpr int kAcquired = 0;
constexpr int kTimedOut = 1;

// Starts two children that each wait for the go signal and then run work,
// then lets both go at once.
std::pair<int, int> StartTogether(const std::function<int(char)>& work) {
    CProcessPipe go;
    auto child = [&](char tag) {
        return platform::StartChildProcess([&go, &work, tag] {
            go.CloseWriteEnd();
            uint8_t byte = 0;
            if (!go.Receive(&byte)) return 9;
            return work(tag);
        });
    };
    const int a = child('a');
    const int b = child('b');
    go.CloseReadEnd();
    go.Send('g');
    go.Send('g');
    return {a, b};
}

}  // namespace

TEST(NamedMutex, StoreMutexOpensUnderItsName) {
    // The store mutex opens its lock file at the first wait.
    ASSERT_EQ(g_storeMutex.Wait(CMclNamedMutex::kInfinite), CMclNamedMutex::kWaitObject0);
    EXPECT_TRUE(g_storeMutex.Release());
    EXPECT_TRUE(g_storeMutex.IsValid());
    EXPECT_TRUE(g_storeMutex.Status() == 0 ||
                g_storeMutex.Status() == CMclKernel::kErrorAlreadyExists);
    EXPECT_EQ(StoreMutexName().size(), 65u);
}

TEST_F(NamedMutexTest, OwnerMayTakeItAgainAndReleasesEachTime) {
    CMclNamedMutex& m = Mutex();
    ASSERT_EQ(m.Wait(CMclNamedMutex::kInfinite), CMclNamedMutex::kWaitObject0);
    ASSERT_EQ(m.Wait(0), CMclNamedMutex::kWaitObject0);
    EXPECT_EQ(WaitFromOtherThread(m), CMclNamedMutex::kWaitTimeout);
    EXPECT_TRUE(m.Release());
    EXPECT_EQ(WaitFromOtherThread(m, 20), CMclNamedMutex::kWaitTimeout);
    EXPECT_EQ(TryFromChildProcess(m), kTimedOut);
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());  // held no more
    EXPECT_EQ(WaitFromOtherThread(m), CMclNamedMutex::kWaitObject0);
    EXPECT_EQ(TryFromChildProcess(m), kAcquired);
}

TEST_F(NamedMutexTest, AnotherThreadWaitsUntilTheHolderReleases) {
    CMclNamedMutex& m = Mutex();
    std::mutex eventsLock;
    std::vector<std::string> events;
    auto note = [&](const std::string& e) {
        std::lock_guard<std::mutex> guard(eventsLock);
        events.push_back(e);
    };
    std::thread waiter;
    {
        CMclAutoLock lock(m);
        ASSERT_TRUE(lock.Held());
        waiter = std::thread([&] {
            CMclAutoLock inner(m);
            note(inner.Held() ? "waiter acquired" : "waiter failed");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // give it time to overtake
        note("holder releases");
    }
    waiter.join();
    EXPECT_EQ(events, (std::vector<std::string>{"holder releases", "waiter acquired"}));
}

TEST(NamedMutex, ThreadHoldingABucketOpensMoreWithoutDeadlock) {
    TempDir dir;
    CBodyStore pages(dir.path(), ".dds", 17);
    CBodyStore terms(dir.path(), ".bds", 1);
    {
        CStoreBucket first(pages, 0u);
        CStoreBucket second(pages, 1u);
        CStoreBucket other(terms, 0u);
        EXPECT_TRUE(first.IsLoaded() && second.IsLoaded() && other.IsLoaded());
        EXPECT_EQ(second.WriteEntry("k", "v", 1), kStatusEntryWritten);
        EXPECT_EQ(WaitFromOtherThread(g_storeMutex), CMclNamedMutex::kWaitTimeout);
    }
    // Released by all three: another thread gets it (waiting for other
    // programs that may hold the store mutex meanwhile).
    EXPECT_EQ(WaitFromOtherThread(g_storeMutex, CMclNamedMutex::kInfinite),
              CMclNamedMutex::kWaitObject0);
}

TEST_F(NamedMutexTest, OtherProcessWaitsWhileAChildHoldsIt) {
    CMclNamedMutex& m = Mutex();
    CProcessPipe toParent, toChild;
    const int pid = platform::StartChildProcess([&] {
        toParent.CloseReadEnd();
        toChild.CloseWriteEnd();
        uint8_t go = 0;
        {
            CMclAutoLock lock(m);
            if (!lock.Held()) return 1;
            toParent.Send('h');
            if (!toChild.Receive(&go)) return 2;
        }
        toParent.Send('r');
        return 0;
    });
    ASSERT_GT(pid, 0);
    toParent.CloseWriteEnd();
    toChild.CloseReadEnd();
    uint8_t message = 0;
    ASSERT_TRUE(toParent.Receive(&message));
    EXPECT_EQ(message, 'h');
    EXPECT_EQ(m.Wait(0), CMclNamedMutex::kWaitTimeout);
    EXPECT_EQ(WaitFromOtherThread(m), CMclNamedMutex::kWaitTimeout);
    toChild.Send('g');
    ASSERT_TRUE(toParent.Receive(&message));
    EXPECT_EQ(message, 'r');
    EXPECT_EQ(m.Wait(0), CMclNamedMutex::kWaitObject0);
    EXPECT_TRUE(m.Release());
    EXPECT_EQ(platform::WaitChildProcess(pid), 0);
}

// A child made while the parent holds the mutex shares the parent's lock file
// description; it must neither count as an owner nor release the parent.
TEST_F(NamedMutexTest, ForkedChildDoesNotInheritOwnership) {
    CMclNamedMutex& m = Mutex();
    CMclAutoLock lock(m);
    ASSERT_TRUE(lock.Held());
    const int pid = platform::StartChildProcess([&m] {
        if (m.Release()) return 1;
        return m.Wait(0) == CMclNamedMutex::kWaitTimeout ? 0 : 2;
    });
    EXPECT_EQ(platform::WaitChildProcess(pid), 0);
    EXPECT_EQ(TryFromChildProcess(m), kTimedOut);  // still held by this process
}

TEST_F(NamedMutexTest, KilledHolderReleasesIt) {
    CMclNamedMutex& m = Mutex();
    CProcessPipe toParent, toChild;
    const int pid = platform::StartChildProcess([&] {
        toParent.CloseReadEnd();
        toChild.CloseWriteEnd();
        CMclAutoLock lock(m);
        toParent.Send(lock.Held() ? 'h' : 'f');
        uint8_t never = 0;
        toChild.Receive(&never);  // the parent never writes: wait to be killed
        return 0;
    });
    ASSERT_GT(pid, 0);
    toParent.CloseWriteEnd();
    toChild.CloseReadEnd();
    uint8_t message = 0;
    ASSERT_TRUE(toParent.Receive(&message));
    ASSERT_EQ(message, 'h');
    EXPECT_EQ(m.Wait(0), CMclNamedMutex::kWaitTimeout);
    ASSERT_TRUE(platform::KillChildProcess(pid));
    EXPECT_EQ(platform::WaitChildProcess(pid), 128 + 9);
    // The kernel dropped the dead holder's lock with its descriptors.
    EXPECT_EQ(m.Wait(0), CMclNamedMutex::kWaitObject0);
    EXPECT_TRUE(m.Release());
}

// Two processes and a thread of this one mark the start and end of each turn
// under the mutex in one shared file; no turn may begin inside another.
TEST(NamedMutex, ProcessesNeverOverlap) {
    TempDir dir;
    const std::string markers = dir / "markers";
    constexpr int kTurns = 200;
    auto turns = [&](char tag) {
        std::FILE* out = std::fopen(markers.c_str(), "a");
        if (!out) return 1;
        for (int i = 0; i < kTurns; ++i) {
            CMclAutoLock lock(g_storeMutex);
            if (!lock.Held()) return 2;
            std::fprintf(out, "S%c\n", tag);
            std::fflush(out);
            std::this_thread::yield();
            std::fprintf(out, "E%c\n", tag);
            std::fflush(out);
        }
        std::fclose(out);
        return 0;
    };
    const auto [a, b] = StartTogether(turns);
    int own = -1;
    std::thread local([&] { own = turns('p'); });
    local.join();
    EXPECT_EQ(platform::WaitChildProcess(a), 0);
    EXPECT_EQ(platform::WaitChildProcess(b), 0);
    EXPECT_EQ(own, 0);

    std::ifstream in(markers);
    std::string start, end;
    int pairs = 0;
    while (std::getline(in, start)) {
        ASSERT_TRUE(std::getline(in, end));
        ASSERT_EQ(start[0], 'S') << "turn " << pairs;
        ASSERT_EQ(end, "E" + start.substr(1)) << "turn " << pairs << " overlapped";
        ++pairs;
    }
    EXPECT_EQ(pairs, 3 * kTurns);
}

TEST(NamedMutex, TwoProcessesWritingOneBucketLoseNothing) {
    TempDir dir;
    CBodyStore store(dir.path(), ".bds", 1);
    constexpr int kWrites = 500;
    auto writer = [&](char tag) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string key = std::string(1, tag) + std::to_string(i);
            const std::string value = key + ":" + std::string(static_cast<size_t>(i % 50), tag);
            CStoreBucket bucket(store, 0u);
            if (bucket.WriteEntry(key.c_str(), value.data(), static_cast<uint32_t>(value.size())) !=
                kStatusEntryWritten) {
                return 1;
            }
        }
        return 0;
    };
    const auto [a, b] = StartTogether(writer);
    EXPECT_EQ(platform::WaitChildProcess(a), 0);
    EXPECT_EQ(platform::WaitChildProcess(b), 0);

    CStoreBucket bucket(store, 0u);
    ASSERT_TRUE(bucket.IsLoaded());
    EXPECT_EQ(bucket.Keys().size(), 2u * kWrites);
    for (char tag : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string key = std::string(1, tag) + std::to_string(i);
            std::string data;
            ASSERT_TRUE(bucket.ReadEntry(key.c_str(), &data)) << key;
            EXPECT_EQ(data, key + ":" + std::string(static_cast<size_t>(i % 50), tag));
        }
    }
}

TEST(NamedMutex, CreationStatusAndPrivateMutexes) {
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    CMclNamedMutex first(false, "status-test", nullptr);
    EXPECT_TRUE(fs::exists(runtime / platform::LockFileName("status-test")));
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(first.Status(), 0u);
    CMclNamedMutex second(false, "status-test", nullptr);
    EXPECT_EQ(second.Status(), CMclKernel::kErrorAlreadyExists);

    CMclNamedMutex unnamed(false, nullptr, nullptr);
    EXPECT_TRUE(unnamed.IsValid());
    EXPECT_EQ(unnamed.Status(), 0u);
    EXPECT_EQ(WaitFromOtherThread(unnamed), CMclNamedMutex::kWaitObject0);

    CMclNamedMutex owned(true, "owned-test", nullptr);
    EXPECT_EQ(WaitFromOtherThread(owned), CMclNamedMutex::kWaitTimeout);
    EXPECT_TRUE(owned.Release());
    EXPECT_FALSE(owned.Release());
}

TEST(NamedMutex, RefusedLockFolderGivesNoLock) {
    TempDir runtime;
    fs::permissions(runtime.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
    CMclNamedMutex mutex(false, "refused", nullptr);
    EXPECT_FALSE(mutex.IsValid());
    EXPECT_EQ(mutex.Handle(), -1);
    EXPECT_EQ(mutex.Status(), 1u);  // EPERM
    EXPECT_EQ(mutex.Wait(CMclNamedMutex::kInfinite), CMclNamedMutex::kWaitFailed);
    EXPECT_FALSE(mutex.Release());
    CMclAutoLock lock(mutex);
    EXPECT_FALSE(lock.Held());
}

// A clean-up of the lock folder deletes the lock file while this process keeps
// it open; a child then creates and locks a new file under the same name. This
// process must notice and wait on the new file instead of "holding" the old one.
TEST_F(NamedMutexTest, DeletedLockFileIsNoticed) {
    CMclNamedMutex* mutex = &Mutex();
    ASSERT_TRUE(mutex->IsValid());
    ASSERT_TRUE(fs::remove(Runtime() / platform::LockFileName(StoreMutexName())));

    CProcessPipe toParent, toChild;
    const int pid = platform::StartChildProcess([&] {
        toParent.CloseReadEnd();
        toChild.CloseWriteEnd();
        CMclAutoLock lock(*mutex);  // the child opens the name afresh: a new file
        toParent.Send(lock.Held() ? 'h' : 'f');
        uint8_t go = 0;
        toChild.Receive(&go);
        return 0;
    });
    toParent.CloseWriteEnd();
    toChild.CloseReadEnd();
    uint8_t message = 0;
    ASSERT_TRUE(toParent.Receive(&message));
    ASSERT_EQ(message, 'h');
    EXPECT_EQ(mutex->Wait(0), CMclNamedMutex::kWaitTimeout);
    toChild.Send('g');
    EXPECT_EQ(platform::WaitChildProcess(pid), 0);
    EXPECT_EQ(mutex->Wait(0), CMclNamedMutex::kWaitObject0);
    EXPECT_TRUE(mutex->Release());
}
