// Drops what this process keeps of the store's files across opens (open
// bucket files, their directories, page-name files), so that the next step
// reads every file afresh and makes the same calls each time.
#pragma once

#include "store/kept_directories.h"
#include "store/kept_files.h"
#include "store/kept_page_names.h"

inline void ForgetKeptFiles() {
    KeptFiles().Clear();
    KeptDirectories().Clear();
    KeptPageNames().Clear();
}
