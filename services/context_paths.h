// The two paths of the module's runtime context: the data folder and the
// status page address. Set once by the module shell when it builds the
// context (host/runtime_context.cpp) and never changed after start-up; empty
// while the module has no context.
#pragma once

constexpr int kPathBufferSize = 260;  // at most 259 characters

extern char g_dataFolder[kPathBufferSize];
extern char g_statusPageUrl[kPathBufferSize];
