// Saved HTML pages as the browser would hand them over: a page file's bytes
// are decoded (byte-order mark, then the page's declared charset, then UTF-8
// when the bytes are valid UTF-8, else Windows-1252, as browsers do), parsed
// as an HTML5 document (html_document.h), and read for the document's title
// and its body element's outer HTML. Pure functions over the bytes given,
// and the reading of a file or the standard input; safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "apps/common/host_browser.h"
#include "apps/common/page_body_limit.h"

// Pages larger than this are refused (no browser page is that big).
constexpr size_t kMaxPageBytes = 64u << 20;
// Of a larger page, only the first kMaxPageBodyBytes are read
// (apps/common/page_body_limit.h): the memory of its parse stays bounded.

// False, with a reason, when the bytes are not text: a zero byte (outside
// UTF-16 text with a byte-order mark) or too many control bytes.
bool LooksLikeText(std::string_view bytes, std::string* reason);

// The page's characters, as UTF-8: the bytes themselves when they are UTF-8
// already (a page's largest copy is not made again), else the text decoded
// into *decoded.
std::string_view DecodePageText(std::string_view bytes, std::string* decoded);

// The document the browser shows for the page text utf8 at address. False,
// with a reason, for a page too deeply nested to read.
bool ReadDocument(std::string_view utf8, std::u16string address, LoadedPage* page,
                  std::string* reason);

// Reads a regular file's bytes, following links, through the current file
// system (platform/file_seam.h); opening never waits. A file of more than
// kMaxPageBytes is refused; of a file of more than kMaxPageBodyBytes, the
// first kMaxPageBodyBytes are read, cut before a character that would be
// left incomplete (*cut is then true, when cut is given). False with a one-line reason ("No such
// file or directory", "Permission denied", "Is a directory", "not a regular file", ...).
bool ReadPageFile(const std::string& path, std::string* bytes, std::string* reason,
                  bool* cut = nullptr);

// The length of bytes, the first part of a longer text, without a last
// character that is incomplete: a UTF-8 sequence cut short, or the odd byte
// of UTF-16 text (with its byte-order mark).
size_t WholeCharacters(std::string_view bytes);

// Reads the whole standard input. False with a reason on a read error or
// when it holds more than kMaxPageBytes.
bool ReadStandardInput(std::string* bytes, std::string* reason);

// The address a browser gives a local file: "file://" and the absolute path,
// with the bytes that the browser escapes in a file's path percent-encoded
// (";", "#", "?", "%", blanks, quotes, "<>\\^`{|}" and every byte outside
// ASCII's printable characters).
std::string FileAddress(const std::string& absolutePath);
