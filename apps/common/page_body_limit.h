// The most of a page that Pathmere reads and keeps, the same for every way a
// page comes in: the browser extension cuts a page's body to this many bytes
// of JSON text before it sends it, pathmere-host keeps at most this many
// bytes of a page message's body (apps/pathmere-host/page_body_cut.h), and
// the command line's import and capture read at most this many bytes of a
// page file (apps/pathmere/saved_page.h). The words after the cut are not
// stored; the page is.
#pragma once

#include <cstddef>

constexpr size_t kMaxPageBodyBytes = 8 * 1024 * 1024;
