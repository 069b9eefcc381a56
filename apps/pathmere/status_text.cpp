// The status HTML as text (see status_text.h).
#include "apps/pathmere/status_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// headerRows runs parallel to rows: one flag per row, set when any cell of that row was a "<th>".
struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> headerRows;
};

// Takes the text after '<'. It keeps a leading '/', then lowercases letters and digits up to the
// first other character, so "TD class=x" gives "td" and "br/" gives "br". Tags such as "!--" give
// "" and match nothing.
std::string LowerName(const std::string& tag) {
    std::string name;
    size_t i = 0;
    if (i < tag.size() && tag[i] == '/') name.push_back(tag[i++]);
    while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])))
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i++]))));
    return name;
}

// Decodes the named references in the table and decimal references. Any other '&' sequence is
// copied unchanged.
void AppendDecoded(std::string& out, const std::string& text) {
    static const struct {
        const char* name;
        const char* value;
    } kReferences[] = {{"amp", "&"},   {"lt", "<"},   {"gt", ">"},
                       {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            size_t semicolon = text.find(';', i);
            // The ';' must come within 8 characters of the '&', so a bare '&' in text is not
            // paired with a far-off semicolon.
            if (semicolon != std::string::npos && semicolon - i <= 8) {
                std::string name = text.substr(i + 1, semicolon - i - 1);
                bool done = false;
                for (const auto& r : kReferences)
                    if (name == r.name) {
                        out += r.value;
                        done = true;
                    }
                // Allowing at most three digits keeps stoi within range. Only printable ASCII
                // (32–126) is decoded, so "&#169;" stays literal.
                if (!done && name.size() > 1 && name[0] == '#' &&
                    std::all_of(name.begin() + 1, name.end(),
                                [](char c) { return c >= '0' && c <= '9'; }) &&
                    name.size() <= 4) {
                    int code = std::stoi(name.substr(1));
                    if (code >= 32 && code < 127) {
                        out.push_back(static_cast<char>(code));
                        done = true;
                    }
                }
                if (done) {
                    // The loop's ++i then moves past the ';'.
                    i = semicolon;
                    continue;
                }
            }
        }
        out.push_back(text[i]);
    }
}

// Cells made only of digits and . - % , are right-aligned in body rows.
bool LooksNumeric(const std::string& cell) {
    if (cell.empty()) return false;
    return std::all_of(cell.begin(), cell.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '%' || c == ',';
    });
}

// Counts every byte that is not a UTF-8 continuation byte, so "é" (2 bytes) has width 1.
size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;  // UTF-8 lead bytes
    return width;
}

std::string RenderTable(const Table& table) {
    std::vector<size_t> widths;
    for (const auto& row : table.rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Rows may have different numbers of cells; widths grows to cover the longest row.
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    std::string out;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            // widths[c] is the largest width in the column, so the subtraction cannot underflow.
            std::string pad(widths[c] - DisplayWidth(row[c]), ' ');
            if (c > 0) line += "  ";
            // Header rows are always left-aligned. In a column of width 5, the body cell "42"
            // becomes "   42".
            line += (!table.headerRows[r] && LooksNumeric(row[c])) ? pad + row[c] : row[c] + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
        // A rule of dashes, one run per column width, follows each header row.
        if (table.headerRows[r]) {
            std::string rule;
            for (size_t c = 0; c < row.size(); ++c) {
                if (c > 0) rule += "  ";
                rule += std::string(widths[c], '-');
            }
            out += rule + "\n";
        }
    }
    return out;
}

void EndLine(std::string& out) {
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

}  // namespace

std::string StatusHtmlToText(const std::string& html) {
    std::string out;
    Table table;
    bool inTable = false;
    // Points into the current row. It is set only right after its cell is added, and a new row
    // clears it, so text that comes between cells is dropped.
    std::string* cell = nullptr;  // the cell being filled
    size_t headingStart = std::string::npos;
    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            size_t next = html.find('<', i);
            std::string text =
                html.substr(i, next == std::string::npos ? std::string::npos : next - i);
            i = next == std::string::npos ? html.size() : next;
            if (inTable) {
                if (cell) AppendDecoded(*cell, text);
            } else {
                AppendDecoded(out, text);
            }
            continue;
        }
        size_t close = html.find('>', i);
        if (close == std::string::npos) {
            // A '<' with no closing '>' is kept, along with the rest of the input, as text.
            AppendDecoded(out, html.substr(i));
            break;
        }
        std::string name = LowerName(html.substr(i + 1, close - i - 1));
        i = close + 1;
        if (name == "table") {
            EndLine(out);
            inTable = true;
            // Each "<table>" starts an empty table and starts it on a fresh line.
            table = Table{};
            cell = nullptr;
        } else if (name == "/table") {
            if (inTable) out += RenderTable(table);
            inTable = false;
            cell = nullptr;
        } else if (name == "tr" && inTable) {
            table.rows.emplace_back();
            table.headerRows.push_back(false);
            cell = nullptr;
        } else if ((name == "td" || name == "th") && inTable) {
            // A cell that comes before any "<tr>" opens a row of its own.
            if (table.rows.empty()) {
                table.rows.emplace_back();
                table.headerRows.push_back(false);
            }
            if (name == "th") table.headerRows.back() = true;
            table.rows.back().emplace_back();
            cell = &table.rows.back().back();
        } else if (name == "br" || name == "/p" || name == "p") {
            // Inside a table, breaks are ignored, so each cell stays on one line.
            if (!inTable) out.push_back('\n');
        } else if (name == "h1" || name == "h2" || name == "h3" || name == "h4") {
            EndLine(out);
            // A blank line separates a heading from the text before it, except at the very start.
            if (!out.empty()) out.push_back('\n');
            headingStart = out.size();
        } else if ((name == "/h1" || name == "/h2" || name == "/h3" || name == "/h4") &&
                   headingStart != std::string::npos) {
            // The underline is as wide as the heading's text; for example, "Errors Logged" gets 13
            // dashes.
            size_t width = DisplayWidth(out.substr(headingStart));
            out += "\n" + std::string(width, '-') + "\n";
            headingStart = std::string::npos;
        }
    }
    // A table still open at the end of the input is rendered all the same.
    if (inTable) out += RenderTable(table);
    // No blank lines at the ends, at most one blank line in a row.
    std::string tidy;
    // Drops newlines at the start and any newline that follows two newlines, so at most one blank
    // line remains in a row.
    for (char c : out) {
        if (c == '\n' && (tidy.empty() || (tidy.size() >= 2 && tidy.back() == '\n' &&
                                           tidy[tidy.size() - 2] == '\n')))
            continue;
        tidy.push_back(c);
    }
    while (!tidy.empty() && tidy.back() == '\n') tidy.pop_back();
    return tidy;
}
