// Whether a file's first bytes make it an HTML page, as a browser decides for
// a file whose name does not say: the byte-order mark and leading blanks are
// passed over, then one of the tags that only HTML starts with (or a
// comment, or a doctype) must follow, its name ended by a blank or ">".
#pragma once

#include <string_view>

bool SniffsAsHtml(std::string_view bytes);
