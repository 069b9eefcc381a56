// The sums file of a page-name file: "<bucket>_u<N>.sums" beside
// "<bucket>_u<N>.ini", the CRC-32 of each name as the writer wrote it, by
// mask number. A page-name file is plain text that its own reader cannot
// fully judge (a bit flipped that makes a letter of an address upper case
// still leads to the page and its words still find it); the sums tell every
// such change. The page-name file's bytes stay as older versions read them.
//
// Written in the same step as the names, under the store mutex: the sums
// file is removed before the page-name file is replaced, and written after
// it (without a sync), so a sums file that is there always belongs to the
// names beside it. A missing sums file, or one cut or damaged (a power loss
// can leave one so), is no damage: the names are judged as before. The
// bytes are in docs/formats-store.md.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct PageNameSums {
    // Whether every name of the page-name file has its sum: false when the
    // sums were begun beside names written before them (an older store, or a
    // sums file lost), whose names are judged as before.
    bool complete = true;
    std::map<int, uint32_t> sums;  // by mask number

    enum class Verdict { kAsWritten, kNotAsWritten, kUnknown };
    // Whether name, found under number, is the one the writer wrote there.
    Verdict Judge(int number, std::string_view name) const;
    void Note(int number, std::string_view name);
    // The name written under number, when name is it with one bit flipped
    // (the commonest damage, which a CRC-32 both sees and places).
    std::optional<std::string> Mend(int number, std::string_view name) const;
};

// "<...>_u<N>.sums" for the page-name file "<...>_u<N>.ini".
std::string NameSumsFileOf(const std::string& pageNameFile);

std::string EncodeNameSums(const PageNameSums& sums);
// False for bytes the writer never writes (cut, damaged, another format).
bool DecodeNameSums(std::string_view bytes, PageNameSums* sums);

// The sums of the page-name file at pageNameFile; false when there are none
// to judge by (no sums file, or one that cannot be read or decoded).
bool ReadNameSums(const std::string& pageNameFile, PageNameSums* sums);
// Replaces the sums file (no sync); false when it could not be written.
bool SaveNameSums(const std::string& pageNameFile, const PageNameSums& sums);
// Removes the sums file; true when none is left.
bool RemoveNameSums(const std::string& pageNameFile);
// Removes the sums files of a bucket (its page-name files were removed).
bool RemoveBucketNameSums(const std::string& folder, uint32_t bucketNumber);
