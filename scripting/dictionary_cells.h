// The cells of one dictionary's row in the status report.
#pragma once

#include <string>

class CDictionary;
class EntryCursor;

// Appends the statistics cells of a dictionary's status row: words, pages
// per word, letters, arrays, dead letters and dead arrays; with StatusReport
// bit 16 also the check columns (page-name file and blank entries, dict only,
// index only). cursor is on the dictionary's pages record.
void AppendDictionaryCells(const CDictionary& dictionary, const EntryCursor& cursor,
                           std::string& html);
