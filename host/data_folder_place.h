// Where a user's pages are kept. A module in a folder of the user's own (the
// per-user install, a build folder) keeps them beside itself; a module in a
// folder of the system (the Debian package's /usr/lib/pathmere) or of
// another user keeps each user's pages in that user's own data folder,
// $XDG_DATA_HOME/pathmere (default ~/.local/share/pathmere), made with mode
// 0700 when missing.
#pragma once

#include <string>

// The folder that holds the data folder (data_256_17) for a module folder:
// moduleFolder itself when the calling user owns it, may write to it and it
// is not under /usr/ (the superuser owns the system's folders, but its pages
// do not belong among the installed programs); else the user's data folder
// for Pathmere, made if missing. "" when neither can be had (no home folder,
// or the folder cannot be made).
std::string DataFolderParent(const std::string& moduleFolder);
