// What a command-line program needs to know about its standard streams:
// whether one is a terminal, and how wide that terminal is. Callable from any
// thread.
#pragma once

namespace platform {

enum class StandardStream { kInput = 0, kOutput = 1, kError = 2 };

// True when the stream is connected to a terminal.
bool IsTerminal(StandardStream stream);
// The terminal's width in columns, or 0 when the stream is no terminal or
// the width is unknown.
int TerminalColumns(StandardStream stream);

}  // namespace platform
