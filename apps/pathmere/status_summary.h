// What the command line makes of the module's status report for a reader:
// the figures of a summary (dictionaries, storage, errors) read from the
// report's HTML, and the check columns given names that say what they hold.
// Pure; any thread.
#pragma once

#include <string>
#include <vector>

struct StatusSummary {
    int dictionaries = 0;  // rows of the dictionary table
    // The figures of the report's storage line, in its own words and units
    // ("6Mb, per page 4.17kb"), or "" when it has none.
    std::string storage;
    // How many times the store's files were compacted, as the report's
    // compaction line says ("3"); "" when it has none (none were).
    std::string compactions;
    std::vector<std::string> errors;  // the messages of the errors section, as text
    // The damaged records section: each record's line, and the number of
    // pages listed under them.
    std::vector<std::string> damagedRecords;
    int damagedPages = 0;
};

// Reads a report made with the dictionary table and the errors (bits 1 and 2).
StatusSummary SummarizeStatusReport(const std::string& html);

// The report with its check columns readable: the "blank" cell, which holds
// the page-name file and the number of pages it has no name for ("/2_u0.ini
// 0"), becomes two columns, and every check column gets a plain header.
std::string ReadableCheckColumns(const std::string& html);
