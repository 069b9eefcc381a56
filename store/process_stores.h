// The module's process-wide stores and the store mutex every bucket takes.
// The module shell defines them in their construction order and fills the
// two store pointers when it builds the runtime context
// (host/runtime_context.cpp); until then, and in a module without a context,
// both pointers are null.
#pragma once

#include <string>

class CBodyStore;
class CMclNamedMutex;

extern CBodyStore* g_termStore;  // ".bds", 1 bucket: the search-term record
extern CBodyStore* g_pageStore;  // ".dds", 17 buckets: the dictionaries
extern CMclNamedMutex g_storeMutex;

constexpr int kPageStoreBuckets = 17;

// The 65-character name of the store mutex, made from CLSID_Kiv.
std::string StoreMutexName();
