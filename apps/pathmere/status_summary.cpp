// The status report read for a summary (see status_summary.h).
#include "apps/pathmere/status_summary.h"

#include <cstdio>

#include "apps/pathmere/status_text.h"

namespace {

// Counts matches that may overlap, because each search resumes one character past the previous
// start; for example, "aaa" holds "aa" twice.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The lines of the report's section under heading (up to the next heading),
// as text, "<br>" ending each; lines indented by the report keep a mark.
std::vector<std::string> SectionLines(const std::string& html, const std::string& heading) {
    std::vector<std::string> lines;
    size_t at = html.find(heading);
    if (at == std::string::npos) return lines;
    at += heading.size();
    const size_t end = html.find("<h3>", at);
    // When no later heading follows, end is npos and the section runs to the end of the report.
    const std::string section = html.substr(at, end == std::string::npos ? end : end - at);
    for (size_t from = 0; from < section.size();) {
        const size_t next = section.find("<br>", from);
        const std::string line =
            section.substr(from, next == std::string::npos ? std::string::npos : next - from);
        // Empty pieces are dropped. They come from "<br><br>", from a "<br>" right after the
        // heading, or from a trailing one.
        if (!line.empty()) lines.push_back(line);
        if (next == std::string::npos) break;
        // 4 is the length of "<br>".
        from = next + 4;
    }
    return lines;
}

// Each search resumes after the inserted text, so a replacement that contains `from` is never
// replaced again.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

StatusSummary SummarizeStatusReport(const std::string& html) {
    StatusSummary summary;
    // Only rows before the first "</table>" are counted, and only rows that open with "<tr><td>".
    // Header rows made of "<th>" cells are not counted.
    size_t tableEnd = html.find("</table>");
    if (tableEnd != std::string::npos) {
        std::string table = html.substr(0, tableEnd);
        summary.dictionaries = static_cast<int>(Count(table, "<tr><td>"));
    }
    const std::string storage = "Total storage ";
    size_t at = html.find(storage);
    if (at != std::string::npos) {
        at += storage.size();
        const size_t end = html.find("<br>", at);
        // The storage figures run up to the next "<br>", or to the end of the report when none
        // follows.
        summary.storage = html.substr(at, end == std::string::npos ? end : end - at);
    }
    const std::string compacted = "Compacted store files ";
    at = html.find(compacted);
    if (at != std::string::npos) {
        at += compacted.size();
        // The figure ends at the next space; with no space after it, find gives npos and substr
        // takes the rest of the report.
        summary.compactions = html.substr(at, html.find(' ', at) - at);
    }
    for (const std::string& line : SectionLines(html, "<h3>Damaged Records</h3>")) {
        // Lines the report indents with "&nbsp;" are the pages under a record and are only
        // counted; every other line is a record, kept as text.
        if (line.rfind("&nbsp;", 0) == 0)
            ++summary.damagedPages;
        else
            summary.damagedRecords.push_back(StatusHtmlToText(line));
    }
    for (const std::string& line : SectionLines(html, "<h3>Errors Logged</h3>")) {
        std::string message = StatusHtmlToText(line);
        // Lines whose text comes out empty, such as those made only of tags, are left out of the
        // errors.
        if (!message.empty()) summary.errors.push_back(message);
    }
    return summary;
}

std::string ReadableCheckColumns(const std::string& html) {
    std::string out = html;
    Replace(out, "<th>blank</th><th>dict only</th><th>index only</th>",
            "<th>Page-name file</th><th>Pages without name</th><th>Numbers only in words</th>"
            "<th>Pages without words</th>");
    // "<td>/2_u0.ini 0</td>": the only cells that start with a slash.
    for (size_t at = out.find("<td>/"); at != std::string::npos; at = out.find("<td>/", at + 1)) {
        size_t end = out.find("</td>", at);
        if (end == std::string::npos) break;
        // at + 5 skips "<td>/", so the first cell loses the slash. For example, "<td>/2_u0.ini
        // 0</td>" gives cell "2_u0.ini 0".
        std::string cell = out.substr(at + 5, end - at - 5);
        // The last space splits the cell, so a name holding spaces keeps them. A cell with no
        // space is left as it is.
        size_t space = cell.rfind(' ');
        if (space == std::string::npos) continue;
        std::string split =
            "<td>" + cell.substr(0, space) + "</td><td>" + cell.substr(space + 1) + "</td>";
        // end + 5 takes in "</td>". The new first cell no longer starts with a slash, so the next
        // search from at + 1 cannot match it again.
        out.replace(at, end + 5 - at, split);
    }
    return out;
}
