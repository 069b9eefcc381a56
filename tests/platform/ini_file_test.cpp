// Profile strings: defaults, cutting, replace semantics, name matching,
// damaged files, and whole-file replacement seen from other processes.
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// Writes the bytes exactly as given, with no newline translation, so a test can plant hand-made or
// damaged files. The temporary stream is flushed and closed at the end of the statement.
void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
// Returns the whole file byte for byte, or an empty string when it cannot be opened, so expected
// layouts can be compared exactly.
std::string ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Uses the sentinel "<default>" so a test can tell a missing entry from an empty value. The room
// of 4000 holds every short value used here.
std::string Get(const std::string& file, const std::string& section, const std::string& key,
                size_t room = 4000) {
    return GetProfileString(file, section, key, "<default>", room);
}

// Kills and reaps a child process however the test ends.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard() { Stop(); }
    // A pid of zero or less means there is nothing to stop, so calling Stop explicitly and then
    // again from the destructor does nothing the second time. waitpid reaps the killed child so it
    // does not linger.
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

  private:
    // Set to -1 once the child has been killed and reaped.
    pid_t m_pid;
};

}  // namespace

TEST(IniFile, MissingFileSectionOrKeyGiveTheDefaultCutToRoom) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    EXPECT_EQ(Get(file, "main", "0"), "<default>");
    // Room 4 leaves three characters, "abc", and rooms 1 and 0 both leave an empty string. The
    // default is cut the same way a stored value would be.
    EXPECT_EQ(GetProfileString(file, "main", "0", "abcdef", 4), "abc");
    EXPECT_EQ(GetProfileString(file, "main", "0", "abcdef", 1), "");
    EXPECT_EQ(GetProfileString(file, "main", "0", "abcdef", 0), "");
    // Once the file exists, a missing section and a missing key in an existing section each still
    // give the default.
    ASSERT_TRUE(WriteProfileString(file, "main", "0", "http://a/"));
    EXPECT_EQ(Get(file, "other", "0"), "<default>");
    EXPECT_EQ(Get(file, "main", "1"), "<default>");
}

TEST(IniFile, ValuesAreCutToRoomMinusOne) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    ASSERT_TRUE(WriteProfileString(file, "main", "7", std::string(5000, 'v')));
    struct Case {
        size_t room, length;
    };
    // Room 4000 keeps 3999 of the 5000 characters, and room 5001 is just enough for all 5000. A
    // larger room such as 9000 changes nothing, room 2 leaves one character and room 1 leaves
    // none.
    for (const Case& c :
         {Case{4000, 3999}, Case{5001, 5000}, Case{9000, 5000}, Case{2, 1}, Case{1, 0}})
        EXPECT_EQ(Get(file, "main", "7", c.room).size(), c.length) << c.room;
}

TEST(IniFile, WriteReplacesAndKeepsEverythingElse) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    ASSERT_TRUE(WriteProfileString(file, "main", "0", "zero"));
    ASSERT_TRUE(WriteProfileString(file, "main", "1", "one"));
    ASSERT_TRUE(WriteProfileString(file, "side", "0", "side zero"));
    ASSERT_TRUE(WriteProfileString(file, "main", "2", "two"));
    ASSERT_TRUE(WriteProfileString(file, "main", "1", "ONE again"));
    EXPECT_EQ(Get(file, "main", "0"), "zero");
    EXPECT_EQ(Get(file, "main", "1"), "ONE again");
    EXPECT_EQ(Get(file, "main", "2"), "two");
    EXPECT_EQ(Get(file, "side", "0"), "side zero");
    // A rewritten key keeps its place. Key 2, added after side existed, goes into main rather than
    // the end of the file. Sections and keys keep first-written order, with no blank lines added.
    EXPECT_EQ(ReadRaw(file), "[main]\n0=zero\n1=ONE again\n2=two\n[side]\n0=side zero\n");
}

// Several keys in one write end as the same writes one by one would leave
// them; one refused entry writes none of them.
TEST(IniFile, SeveralKeysInOneWrite) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    ASSERT_TRUE(WriteProfileString(file, "main", "0", "zero"));
    // Later entries for the same key win within one call. An existing key keeps its place, so 0
    // stays first with its new value.
    ASSERT_TRUE(
        WriteProfileStrings(file, "main", {{"1", "one"}, {"0", "ZERO"}, {"1", "one again"}}));
    EXPECT_EQ(ReadRaw(file), "[main]\n0=ZERO\n1=one again\n");
    // The second entry holds a newline, so the whole call fails. Its valid first entry is not
    // written either, and the file is unchanged byte for byte.
    EXPECT_FALSE(WriteProfileStrings(file, "main", {{"2", "two"}, {"3", "a\nb"}}));
    EXPECT_EQ(ReadRaw(file), "[main]\n0=ZERO\n1=one again\n");
    // In a file that does not exist yet, keys go in the order given, not sorted.
    ASSERT_TRUE(WriteProfileStrings(dir / "new.ini", "main", {{"5", "five"}, {"4", "four"}}));
    EXPECT_EQ(ReadRaw(dir / "new.ini"), "[main]\n5=five\n4=four\n");
}

TEST(IniFile, NamesMatchWithoutCaseAndBlanks) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    // The file mixes CRLF endings, a comment, blanks around the section name, key and value, and a
    // line with no equals sign.
    WriteRaw(file,
             "; a comment\r\n  [ Main ]  \r\nUrl = http://x/?a=b  \r\ngarbage "
             "line\r\n[next]\r\nurl=other\r\n");
    // Section and key match without case and with the blanks trimmed. The value is split at the
    // first '=', so it keeps its own "?a=b".
    EXPECT_EQ(Get(file, "main", "URL"), "http://x/?a=b");
    EXPECT_EQ(Get(file, "MAIN", "url"), "http://x/?a=b");
    EXPECT_EQ(Get(file, "next", "URL"), "other");
    // A write with yet another spelling updates the existing Url entry of main instead of adding a
    // second one, and leaves the next section's url alone.
    ASSERT_TRUE(WriteProfileString(file, "mAiN", "uRL", "changed"));
    EXPECT_EQ(Get(file, "main", "url"), "changed");
    EXPECT_EQ(Get(file, "next", "url"), "other");
    EXPECT_NE(ReadRaw(file).find("garbage line"), std::string::npos) << "unknown lines are kept";
    EXPECT_NE(ReadRaw(file).find("; a comment"), std::string::npos);
}

TEST(IniFile, NewKeyGoesIntoItsSection) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    // Two placement cases: the blank line after main, and the missing final newline at the end of
    // the file.
    WriteRaw(file, "[main]\n0=a\n\n[other]\nk=v");  // no final newline
    ASSERT_TRUE(WriteProfileString(file, "main", "1", "b"));
    ASSERT_TRUE(WriteProfileString(file, "other", "k2", "v2"));
    // A new key goes right after the last key of its section, before the blank line. The
    // unterminated last line gets its newline before the new key is appended.
    EXPECT_EQ(ReadRaw(file), "[main]\n0=a\n1=b\n\n[other]\nk=v\nk2=v2\n");
}

TEST(IniFile, StructureBreakingNamesAndValuesAreRefused) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    ASSERT_TRUE(WriteProfileString(file, "main", "0", "ok"));
    const std::string before = ReadRaw(file);
    struct Case {
        const char *section, *key, *value;
    };
    // Each case would break the line structure if written: a CR or LF anywhere, an empty section
    // or key, ']' in a section, '=' in a key, or a key starting with '[' or ';' that would read
    // back as a header or a comment.
    for (const Case& c : {Case{"main", "1", "a\nb"}, Case{"main", "1", "a\rb"},
                          Case{"ma\nin", "1", "v"}, Case{"main", "1\n", "v"}, Case{"", "1", "v"},
                          Case{"main", "", "v"}, Case{"ma]in", "1", "v"}, Case{"main", "a=b", "v"},
                          Case{"main", "[x", "v"}, Case{"main", ";x", "v"}}) {
        EXPECT_FALSE(WriteProfileString(file, c.section, c.key, c.value))
            << c.section << "/" << c.key;
    }
    // None of the refused writes touched the file.
    EXPECT_EQ(ReadRaw(file), before);
}

TEST(IniFile, DamagedOrUnreadableFilesReadAsDefaults) {
    TempDir dir;
    // A fixed seed keeps the 200 junk files the same from run to run, so a failing round can be
    // reproduced.
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299 bytes. About one byte in four comes from the format's own
        // characters so that section, key and comment handling are reached; the rest are random
        // bytes, zero included.
        std::string junk(rng() % 300, '\0');
        for (char& c : junk)
            c = static_cast<char>(rng() % 4 == 0 ? "[]=\n;"[rng() % 5] : static_cast<char>(rng()));
        const std::string file = dir / ("junk" + std::to_string(round) + ".ini");
        WriteRaw(file, junk);
        (void)Get(file, "main", "0");
        // Whatever the junk held, a write must succeed and then read back.
        ASSERT_TRUE(WriteProfileString(file, "main", "0", "after"));
        EXPECT_EQ(Get(file, "main", "0"), "after") << round;
    }
    // A folder where the file should be: defaults, and writes fail.
    const std::string folder = dir / "folder.ini";
    // With a directory at the file's path, reading falls back to the default and writing is
    // refused. Writing is also refused when the parent folder does not exist.
    std::filesystem::create_directory(folder);
    EXPECT_EQ(Get(folder, "main", "0"), "<default>");
    EXPECT_FALSE(WriteProfileString(folder, "main", "0", "x"));
    EXPECT_FALSE(WriteProfileString(dir / "no/such/folder.ini", "main", "0", "x"));
}

// Readers in another process never see a half-written file, and killing a
// writer at any moment leaves either the old or the new whole file.
TEST(IniFile, ReplacementIsAllOrNothingAcrossProcesses) {
    TempDir dir;
    const std::string file = dir / "f.ini";
    // Each round gets a 20000-byte value of one letter, cycling a to z. A reader can then check
    // both the length and that no two rounds' bytes mixed.
    const auto valueFor = [](int round) {
        return std::string(20000, static_cast<char>('a' + round % 26));
    };
    for (int trial = 0; trial < 5; ++trial) {
        ASSERT_TRUE(WriteProfileString(file, "main", "0", valueFor(0)));
        ASSERT_TRUE(WriteProfileString(file, "main", "1", valueFor(0)));
        // The child rewrites both keys forever and never leaves this branch; only the guard's kill
        // ends it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 1;; ++round) {
                WriteProfileString(file, "main", "0", valueFor(round));
                WriteProfileString(file, "main", "1", valueFor(round));
            }
        }
        // Created right after fork so that a failing ASSERT in the loop still kills and reaps the
        // child.
        ChildGuard guard(child);
        // Later trials read more often: 200 in the first trial, then 300, up to 600 in the fifth.
        for (int look = 0; look < 200 + 100 * trial; ++look) {
            // Room 30000 exceeds the value, so a shorter result can only come from reading a file
            // mid-write, never from cutting to room.
            const std::string v = Get(file, "main", "0", 30000);
            ASSERT_EQ(v.size(), 20000u) << "a reader saw a partial file";
            ASSERT_EQ(v.find_first_not_of(v[0]), std::string::npos);
        }
        guard.Stop();
        // After the kill each key must hold one whole value. The two may come from different
        // rounds, since each write replaces the file on its own.
        const std::string v0 = Get(file, "main", "0", 30000), v1 = Get(file, "main", "1", 30000);
        ASSERT_EQ(v0.size(), 20000u);
        ASSERT_EQ(v1.size(), 20000u);
        EXPECT_EQ(v0.find_first_not_of(v0[0]), std::string::npos);
        EXPECT_EQ(v1.find_first_not_of(v1[0]), std::string::npos);
        // Stray temporary files of a killed writer do not disturb the next write.
        ASSERT_TRUE(WriteProfileString(file, "main", "0", "done"));
        EXPECT_EQ(Get(file, "main", "0"), "done");
    }
}
