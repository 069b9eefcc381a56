// The words a page's capture gives it from its own address: the check of a
// group (store/group_trust.h) looks each of them up in the group's words
// record. Splitting text into words belongs to the capture, a layer above the
// store, so the module shell sets the function when it builds its context;
// while it is null, addresses are not looked up.
#pragma once

#include <string>
#include <vector>

// Appends to *words every form that the capture of a page at address adds to
// the page's words.
using AddressWordSplit = void (*)(const std::string& address, std::vector<std::string>* words);

extern AddressWordSplit g_addressWords;
