// The process id the store lock checks at every taking: kept after the first
// ask, and a forked child's own, not its parent's.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(ChildProcess, ProcessIdIsTheChildsOwnAfterAFork) {
    ASSERT_EQ(platform::CurrentProcessId(), static_cast<int>(::getpid()));
    const int parent = platform::CurrentProcessId();
    const int child = platform::StartChildProcess([parent] {
        const int id = platform::CurrentProcessId();
        if (id == parent) return 1;
        if (id != static_cast<int>(::getpid())) return 2;
        // A grandchild too.
        const int grandchild = platform::StartChildProcess([id] {
            return platform::CurrentProcessId() != id &&
                           platform::CurrentProcessId() == static_cast<int>(::getpid())
                       ? 0
                       : 3;
        });
        return platform::WaitChildProcess(grandchild);
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(platform::WaitChildProcess(child), 0);
    EXPECT_EQ(platform::CurrentProcessId(), parent);
}
