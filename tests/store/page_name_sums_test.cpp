// The sums file beside a page-name file: every flipped bit of the names is
// seen (and a name with one flipped bit mended), a damaged sums file only takes the sums away, and
// a page-name file written before its sums (an older store) is judged as before.
#include "store/page_name_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/ini_file.h"
#include "store/group_trust.h"
#include "store/page_name_file.h"
#include "support/page_store_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::vector<std::string> kAddresses = {
    "https://docs.example.org/library/os.html",
    "https://docs.example.org/library/os.path.html",
    "https://example.com/a",
};

// A group of kAddresses named as a capture names them. The words of an
// address are not checked (the group has none): a name that leads to its
// page is then the page's unless its sum says otherwise, which is where a
// name's own reader is blind.
class NamedGroup {
  public:
    NamedGroup() {
        for (const std::string& address : kAddresses)
            dictionary.masks.AddPage(CPageNameFile(names), address.c_str());
    }

    GroupTrust Trust() const {
        bool unreadable = false;
        GroupTrust trust = TrustGroup(dictionary, true, names, &unreadable);
        EXPECT_FALSE(unreadable);
        return trust;
    }

    AddressWordsCheckOff wordsOff;
    TempDir folder;
    const std::string names = folder / "0_u0.ini";
    CDictionary dictionary;
};

TEST(PageNameSums, EveryFlippedBitOfTheNamesIsSeen) {
    NamedGroup group;
    ASSERT_EQ(group.dictionary.masks.entries.size(), kAddresses.size());
    ASSERT_TRUE(fs::exists(NameSumsFileOf(group.names)));
    ASSERT_TRUE(group.Trust().Sound());
    const std::string sound = ReadAll(group.names);
    for (size_t at = 0; at < sound.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = sound;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            WriteAll(group.names, damaged);
            const GroupTrust trust = group.Trust();
            EXPECT_FALSE(trust.Sound()) << "bit " << bit << " of byte " << at;
            // A name is trusted only as written.
            for (const auto& [number, name] : trust.trustedNames)
                EXPECT_EQ(name, kAddresses[static_cast<size_t>(number)])
                    << "bit " << bit << " of byte " << at;
        }
    }
}

// The changes a name's own reader cannot tell: each still leads to its page.
// One flipped bit is mended from the sum; more are the page's loss.
TEST(PageNameSums, ChangesThatStillLeadToThePageAreSeen) {
    const struct {
        const char* what;
        const char* to;
        bool mended;
    } cases[] = {
        {"the last letter upper case (one bit)", "os.htmL\n", true},
        {"the last letter four lower (one bit)", "os.htmh\n", true},
        {"the last letter one lower (three bits)", "os.htmk\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamedGroup group;
        std::string text = ReadAll(group.names);
        const size_t at = text.find("os.html\n");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::strlen(c.to), c.to);
        WriteAll(group.names, text);
        const GroupTrust trust = group.Trust();
        EXPECT_FALSE(trust.Sound());
        if (c.mended) {
            EXPECT_TRUE(trust.untrusted.empty());
            ASSERT_EQ(trust.fileProblems.size(), 1u);
            EXPECT_NE(trust.fileProblems[0].find("the address of page 0 has a flipped bit"),
                      std::string::npos);
            ASSERT_EQ(trust.trustedNames.size(), kAddresses.size());
            EXPECT_EQ(trust.trustedNames[0].second, kAddresses[0]);
        } else {
            ASSERT_EQ(trust.untrusted.size(), 1u);
            EXPECT_EQ(trust.untrusted[0].maskNumber, 0);
            EXPECT_EQ(trust.trustedNames.size(), kAddresses.size() - 1);
        }

        // Without the sums (an older store) the name is judged as before.
        ASSERT_TRUE(RemoveNameSums(group.names));
        EXPECT_TRUE(group.Trust().Sound());
    }
}

TEST(PageNameSums, NameOfNoPageNotAsWrittenIsAFileProblem) {
    NamedGroup group;
    // The last page forgotten: its name stays until its number is given again.
    ASSERT_TRUE(
        group.dictionary.masks.RemovePageKey(group.dictionary.masks.entries.back()->pageKey, true));
    ASSERT_TRUE(group.Trust().Sound());
    std::string text = ReadAll(group.names);
    text[text.size() - 2] ^= 0x20;
    WriteAll(group.names, text);
    const GroupTrust trust = group.Trust();
    EXPECT_TRUE(trust.untrusted.empty());
    ASSERT_EQ(trust.fileProblems.size(), 1u);
    EXPECT_EQ(trust.fileProblems[0], "the name under number 2 is not as written");
}

TEST(PageNameSums, OlderStoreWithoutSumsReadsAndChecksSound) {
    TempDir folder;
    const std::string names = folder / "0_u0.ini";
    // Names as an older version wrote them: no sums file.
    for (size_t i = 0; i < kAddresses.size(); ++i)
        ASSERT_TRUE(WriteProfileString(names, "main", std::to_string(i), kAddresses[i]));
    CDictionary dictionary;
    for (size_t i = 0; i < kAddresses.size(); ++i) {
        auto entry = std::make_unique<CDictionaryMask>();
        entry->maskNumber = static_cast<uint16_t>(i);
        entry->pageKey = PageKeyHash(kAddresses[i].c_str());
        dictionary.masks.entries.push_back(std::move(entry));
    }
    const auto trust = [&] {
        bool unreadable = false;
        return TrustGroup(dictionary, false, names, &unreadable);
    };
    EXPECT_TRUE(trust().Sound());
    EXPECT_EQ(CPageNameFile(names).ReadName(1), kAddresses[1]);

    // A name written now gets its sum; the older names are judged as before.
    ASSERT_TRUE(CPageNameFile(names).WriteName(1, kAddresses[1].c_str()));
    PageNameSums sums;
    ASSERT_TRUE(ReadNameSums(names, &sums));
    EXPECT_FALSE(sums.complete);
    EXPECT_EQ(sums.sums.size(), 1u);
    EXPECT_TRUE(trust().Sound());
    std::string text = ReadAll(names);
    text[text.find("os.path.html\n") + 11] = 'L';
    WriteAll(names, text);
    EXPECT_FALSE(trust().Sound());
}

TEST(PageNameSums, DamagedSumsFileReadsAsNone) {
    PageNameSums sums;
    sums.Note(0, kAddresses[0]);
    sums.Note(7, kAddresses[1]);
    const std::string bytes = EncodeNameSums(sums);
    PageNameSums read;
    ASSERT_TRUE(DecodeNameSums(bytes, &read));
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.sums, sums.sums);
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeNameSums(bytes.substr(0, length), &read)) << "cut at " << length;
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
            EXPECT_FALSE(DecodeNameSums(damaged, &read)) << "bit " << bit << " of byte " << at;
        }
    }
    EXPECT_FALSE(DecodeNameSums(bytes + '\0', &read));

    // In place of a group's sums file, it leaves the names judged as before.
    NamedGroup group;
    WriteAll(NameSumsFileOf(group.names), bytes.substr(0, bytes.size() - 1));
    std::string text = ReadAll(group.names);
    text[text.find("os.html") + 6] = 'L';
    WriteAll(group.names, text);
    EXPECT_TRUE(group.Trust().Sound());
}

// Every writer and remover of a page-name file keeps its sums file with it.
TEST(PageNameSums, SumsFollowTheirNames) {
    NamedGroup group;
    const std::string sumsFile = NameSumsFileOf(group.names);
    EXPECT_EQ(sumsFile, group.folder / "0_u0.sums");

    // A name written again under its number: the new one is as written.
    ASSERT_TRUE(CPageNameFile(group.names).WriteName(1, "https://example.com/b"));
    PageNameSums sums;
    ASSERT_TRUE(ReadNameSums(group.names, &sums));
    EXPECT_EQ(sums.Judge(1, "https://example.com/b"), PageNameSums::Verdict::kAsWritten);
    EXPECT_EQ(sums.Judge(1, kAddresses[1]), PageNameSums::Verdict::kNotAsWritten);
    EXPECT_EQ(sums.Judge(9, kAddresses[1]), PageNameSums::Verdict::kNotAsWritten);

    // Several names in one write, as a batch writes its pages' names: each
    // as written, the last of a number written twice counting.
    ASSERT_TRUE(WritePageNames(group.names, {{3, "https://example.com/c"},
                                             {4, "https://example.com/d"},
                                             {3, "https://example.com/e"}}));
    ASSERT_TRUE(ReadNameSums(group.names, &sums));
    EXPECT_EQ(sums.Judge(3, "https://example.com/e"), PageNameSums::Verdict::kAsWritten);
    EXPECT_EQ(sums.Judge(4, "https://example.com/d"), PageNameSums::Verdict::kAsWritten);
    EXPECT_EQ(sums.Judge(1, "https://example.com/b"), PageNameSums::Verdict::kAsWritten);
    EXPECT_EQ(CPageNameFile(group.names).ReadName(3), "https://example.com/e");

    // Written anew with fewer names: no sum of a name that is gone.
    ASSERT_TRUE(ReplacePageNames(group.names, {{2, kAddresses[2]}}));
    ASSERT_TRUE(ReadNameSums(group.names, &sums));
    EXPECT_TRUE(sums.complete);
    ASSERT_EQ(sums.sums.size(), 1u);
    EXPECT_EQ(sums.Judge(2, kAddresses[2]), PageNameSums::Verdict::kAsWritten);

    ASSERT_TRUE(ReplacePageNames(group.names, {}));
    EXPECT_FALSE(fs::exists(group.names));
    EXPECT_FALSE(fs::exists(sumsFile));

    NamedGroup other;
    ASSERT_TRUE(RemovePageNameFile(other.names));
    EXPECT_TRUE(fs::is_empty(other.folder.path()));

    NamedGroup cleared;
    ASSERT_TRUE(RemoveBucketPageNameFiles(cleared.folder.path(), 0));
    EXPECT_TRUE(fs::is_empty(cleared.folder.path()));
}

}  // namespace
