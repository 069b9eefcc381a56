// A kept bucket directory answers only for the file in exactly the state it
// was loaded in: the same stamp and the same header bytes.
#include "store/kept_directories.h"

#include <gtest/gtest.h>

namespace {

// The stamp and header are made up, and byte 6 of the header is set equal to the loaded save
// counter. The kept directory has one key, "0", and two extents.
TEST(KeptDirectories, AnswersOnlyForTheSameStampAndHeader) {
    platform::FileStamp stamp;
    stamp.device = 1;
    stamp.inode = 2;
    stamp.size = 300;
    stamp.modifiedNs = 4;
    stamp.changedNs = 5;
    CKeptDirectories::RawHeader header{};
    header[6] = 17;  // the save counter
    LoadedDirectory loaded;
    loaded.keys.push_back({"0", StoreExtent{40, 60}});
    loaded.extents = {{0, 32}, {40, 60}};
    loaded.saveCounter = 17;

    struct Case {
        const char* change;
        void (*apply)(platform::FileStamp&, CKeptDirectories::RawHeader&);
        bool found;
    };
    // Each case changes one field of the stamp or of the header read back. Only the unchanged pair
    // finds the entry, so Find compares the header bytes as well as every stamp field.
    const Case cases[] = {
        {"nothing", [](platform::FileStamp&, CKeptDirectories::RawHeader&) {}, true},
        {"another file", [](platform::FileStamp& s, CKeptDirectories::RawHeader&) { ++s.inode; },
         false},
        {"another length", [](platform::FileStamp& s, CKeptDirectories::RawHeader&) { ++s.size; },
         false},
        {"modified", [](platform::FileStamp& s, CKeptDirectories::RawHeader&) { ++s.modifiedNs; },
         false},
        {"changed", [](platform::FileStamp& s, CKeptDirectories::RawHeader&) { ++s.changedNs; },
         false},
        {"saved again in the same tick",
         [](platform::FileStamp&, CKeptDirectories::RawHeader& h) { ++h[6]; }, false},
        {"no stamp", [](platform::FileStamp& s, CKeptDirectories::RawHeader&) { s.size = -1; },
         false},
    };
    for (const Case& c : cases) {
        // A new CKeptDirectories for each case keeps one case's Keep from carrying into the next.
        CKeptDirectories kept;
        kept.Keep("/store/0.dds", stamp, header, loaded);
        platform::FileStamp now = stamp;
        CKeptDirectories::RawHeader read = header;
        c.apply(now, read);
        LoadedDirectory found;
        EXPECT_EQ(kept.Find("/store/0.dds", now, read, &found), c.found) << c.change;
        // A path that was never kept is not found, even with the identical stamp and header.
        EXPECT_FALSE(kept.Find("/store/1.dds", stamp, header, &found)) << c.change;
        if (c.found) {
            ASSERT_EQ(found.keys.size(), 1u);
            EXPECT_EQ(found.keys.front().key, "0");
            EXPECT_EQ(found.extents.size(), 2u);
        }
    }
}

}  // namespace
