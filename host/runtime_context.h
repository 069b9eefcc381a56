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

// Is this host one the module refuses to load into? True when the lower-cased
// executable path contains "explorer.exe".
bool IsRefusedHost(const std::string& hostExecutablePath);

// Builds the context for a module folder (no trailing "/"): the status page
// address "file://<folder>/kiv.htm", the data folder "<folder>/data_256_17",
// the two stores, and the settings. Returns false, logs the reason and leaves
// the context empty (no stores, no data folder) when a path would not fit in
// its 260-byte buffer or a store cannot be created.
bool BuildRuntimeContext(const std::string& moduleFolder);
// Drops the two stores (nothing in them needs saving).
void ReleaseRuntimeContext();
// The module folder of a module file path: the path cut before its last "/".
std::string ModuleFolderOf(const std::string& moduleFilePath);
