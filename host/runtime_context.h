// The module's process-wide runtime context. Built once by the module's load
// handler (or by InitRuntimeContext in tests and programs) and read directly
// by every subsystem. After start-up g_dataFolder and g_statusPageUrl never
// change.
#pragma once

#include <string>

class CBodyStore;
class CMclNamedMutex;

constexpr int kPathBufferSize = 260;  // at most 259 characters

extern char g_dataFolder[kPathBufferSize];
extern char g_statusPageUrl[kPathBufferSize];
extern CBodyStore* g_termStore;  // ".bds", 1 bucket: the search-term record
extern CBodyStore* g_pageStore;  // ".dds", 17 buckets: the dictionaries
extern CMclNamedMutex g_storeMutex;

constexpr int kPagesPerDictionary = 256;
constexpr int kPageStoreBuckets = 17;

// The 65-character name of the store mutex, made from CLSID_Kiv.
std::string StoreMutexName();
