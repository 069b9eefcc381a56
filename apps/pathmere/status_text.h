// Turns the module's status HTML (the status report, the timing text) into
// plain text for a terminal: tables become aligned columns under a ruled
// header, "<br>" a line break, headings an underlined line; other tags go and
// character references are decoded. Pure; any thread.
#pragma once

#include <string>

std::string StatusHtmlToText(const std::string& html);
