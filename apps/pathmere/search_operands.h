// The search text of a command's operands, shared by the search commands
// (next, forget, all, find).
#pragma once

#include <string>
#include <vector>

// The words joined by single blanks.
std::string JoinOperands(const std::vector<std::string>& operands);

// A text of blanks only is as empty as the empty text.
bool IsBlankText(const std::string& text);

// A toolbar text without word characters once folded (as the module folds a
// search's words) holds no search word, and the module's search would take
// every page as a match.
bool HoldsWord(const std::string& toolbarText);
