// The two text hashes of the store: BucketHash picks a key's bucket file,
// PageKeyHash is the 32-bit key of a page address in a page table. Both take
// the bytes as signed 8-bit values; all arithmetic is modulo 2^32.
#pragma once

#include <cstdint>

uint32_t BucketHash(const char* text);
uint32_t PageKeyHash(const char* text);
