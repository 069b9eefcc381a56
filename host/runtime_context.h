// The module's process-wide runtime context. Built once by the module's load
// handler (or by BuildRuntimeContext in tests and programs). Each process-wide
// object is declared by the layer that owns its type (services/context_paths.h,
// store/process_stores.h, search/search_term_cache.h) and defined here. After start-up g_dataFolder
// and g_statusPageUrl never change.
#pragma once

#include <string>

#include "services/context_paths.h"
#include "store/process_stores.h"

constexpr int kPagesPerDictionary = 256;

// Is this host one the module refuses to load into? True when the lower-cased
// executable path contains "explorer.exe".
bool IsRefusedHost(const std::string& hostExecutablePath);

// Builds the context for a module folder (no trailing "/"): the status page
// address "file://<folder>/kiv.htm", the data folder "data_256_17" in the
// folder that DataFolderParent (host/data_folder_place.h) chooses,
// the two stores, and the settings, and opens the store mutex in the lock
// folder of the data folder. Returns false, logs the reason and leaves the
// context empty (no stores, no data folder) when a path would not fit in its
// 260-byte buffer, a store cannot be created, the data folder is another
// user's or open to other writers, or the lock folder is refused.
bool BuildRuntimeContext(const std::string& moduleFolder);
// Drops the two stores (nothing in them needs saving) and forgets the
// data folder and the status page's address.
void ReleaseRuntimeContext();
// The module folder of a module file path: the path cut before its last "/".
std::string ModuleFolderOf(const std::string& moduleFilePath);
