// The places file of a words record: where the record's blocks lie
// (WordsPlaces, dictionary/words_index.h), saved beside the bucket file by a
// search that checked the record whole, so that another process can look
// words up in the record without checking it whole again. It is a cache of
// our own, not part of the store: "<bucket>_w<key>.places" beside
// "<bucket>.dds" (the page-name and title files' neighbour), written by
// whole-file replacement without a sync, never read by anything else.
//
// The file holds the state of the bucket file it was made from: which file
// (device and inode), its length, modification and change times and the
// header's save counter, and the record's key, offset and size. It is taken
// only while the bucket file as loaded has that very state, so any write to
// the bucket file (which moves its change time and save counter), a
// replacement, a copy or a restore makes it stale, and the record is checked
// whole again and the file written anew. A file cut short or damaged fails
// its checksum or its checks and is treated as missing. The record's head
// (version and array count) is read and compared too.
//
// Called with the store mutex held (through the visiting bucket). Nothing
// here logs: a missing, stale or unwritable places file only costs the whole
// check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/words_index.h"
#include "platform/file_system.h"
#include "store/bucket_write_log.h"

class CStoreBucket;
struct StoreKeyRecord;

// "<bucket path less its extension>_w<key>.places"; "" for a key that is
// not a dictionary number (only those records get places files).
std::string WordsPlacesPath(const std::string& bucketPath, const std::string& key);

// The places saved for record of bucket, in the state the bucket was
// loaded in. False when there is no such file or it does not hold for this
// state of the record. With savedAt, places saved in any state of the
// bucket file for the record's key, offset and size are taken, and
// *savedAt is that state: the caller trusts them only when it knows the
// record's bytes are the same in both states (store/bucket_write_log.h).
bool ReadWordsPlaces(CStoreBucket& bucket, const StoreKeyRecord& record, WordsPlaces* places,
                     BucketState* savedAt = nullptr);

// Saves places (from a sound index of record as the bucket holds it now).
// False when the file could not be written; nothing is logged.
bool SaveWordsPlaces(const CStoreBucket& bucket, const StoreKeyRecord& record,
                     const WordsPlaces& places);

// The file's bytes for a state and places, and back (tests; the stamp is the
// bucket's state in the order of the file).
struct WordsPlacesStamp {
    platform::FileStamp file;
    uint16_t saveCounter = 0;
    std::string key;
    int32_t offset = 0;
    int32_t size = 0;
    bool operator==(const WordsPlacesStamp&) const = default;
};
std::string EncodeWordsPlaces(const WordsPlacesStamp& stamp, const WordsPlaces& places);
bool DecodeWordsPlaces(std::string_view bytes, WordsPlacesStamp* stamp, WordsPlaces* places);

// Removes the places files of every record of bucket bucketNumber in folder
// (the bucket's file was removed or started afresh). False when one is left.
bool RemoveBucketPlacesFiles(const std::string& folder, uint32_t bucketNumber);
