// Asking the user to confirm a change on the terminal.
#pragma once

#include <string>

// Prints question on standard error and reads one line from standard input;
// true when the answer is y or yes (any case). No answer counts as no.
bool UserConfirms(const std::string& question);
