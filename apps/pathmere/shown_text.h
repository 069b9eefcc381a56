// Text from outside (addresses, search terms, file names, the module's
// messages) as the command line prints it: control bytes never reach the
// terminal raw, so a stored term or a page's address cannot move the cursor,
// change colours or retitle the window. Any thread.
#pragma once

#include <string>
#include <string_view>

// The text with every C0 control byte, DEL, C1 control (U+0080 to U+009F)
// and byte that is not part of valid UTF-8 written as \xHH. With
// keepLineBreaks, line feeds and tabs stay as they are (for texts of several
// lines that the program laid out itself).
std::string ShownText(std::string_view text, bool keepLineBreaks = false);
