// Checks that the module's data folder can take new pages before a capture
// starts, so that a folder that cannot be written is told in one line
// instead of as a trail of failed saves. Any thread.
#pragma once

#include <string>

// False with a one-line reason when folder is missing, not a folder, or no
// file can be created in it.
bool DataFolderWritable(const std::string& folder, std::string* reason);
