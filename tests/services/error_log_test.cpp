/*
 * Checks LogError through LogWatch, whose Added gives the log text added since the watch began.
 * Each message is framed by "<br>" on both sides, and text past 2999 characters is cut. Messages
 * from two threads come out whole.
 */
#include "services/error_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/temp_dir.h"

TEST(ErrorLog, FramesEachMessageInBreaks) {
    LogWatch watch;
    LogError("Cannot add word %d", 576);
    EXPECT_EQ(watch.Added(), "<br>Cannot add word 576<br>");
    LogError("Cannot add word %d", 576);
    EXPECT_EQ(watch.Added(), "<br>Cannot add word 576<br><br>Cannot add word 576<br>");
}

TEST(ErrorLog, CutsMessagesLongerThan2999Characters) {
    LogWatch watch;
    std::string longWord(5000, 'x');
    LogError("%s", longWord.c_str());
    // A 5000-character word keeps only 2999 characters between the breaks.
    EXPECT_EQ(watch.Added(), "<br>" + std::string(2999, 'x') + "<br>");
}

TEST(ErrorLog, TwoThreadsGiveTwoWholeMessages) {
    LogWatch watch;
    const std::string a(1000, 'a'), b(1000, 'b');
    for (int round = 0; round < 50; ++round) {
        std::thread t1([&] { LogError("%s", a.c_str()); });
        std::thread t2([&] { LogError("%s", b.c_str()); });
        t1.join();
        t2.join();
    }
    std::string added = watch.Added();
    const std::string fa = "<br>" + a + "<br>", fb = "<br>" + b + "<br>";
    // Fifty rounds of two messages make 100 framed messages. Because a and b have equal length,
    // the text splits into equal pieces, and each piece must be one whole message.
    ASSERT_EQ(added.size(), 100 * fa.size());
    for (size_t pos = 0; pos < added.size(); pos += fa.size()) {
        std::string piece = added.substr(pos, fa.size());
        EXPECT_TRUE(piece == fa || piece == fb) << "mixed message at " << pos;
    }
}
