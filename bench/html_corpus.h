// The real HTML corpus of the benchmarks: the pages of Debian's python3.11-doc
// package, read as a browser would hand them over.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace bench_corpus {

inline const char* const kCorpusFolder = "/usr/share/doc/python3.11/html";

// Every .html file under the corpus folder, sorted; empty when it is missing.
inline std::vector<std::filesystem::path> HtmlFiles() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(kCorpusFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".html")
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text between the first open and the next close after it ("" when open
// is missing; the rest of the text when close is).
inline std::string Between(const std::string& text, const std::string& open,
                           const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return {};
    const size_t from = start + open.size();
    const size_t end = text.find(close, from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace bench_corpus
