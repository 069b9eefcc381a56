// CWaitingTitles: titles written once per file. See waiting_titles.h.
#include "browser/waiting_titles.h"

#include <utility>

void CWaitingTitles::Add(const std::string& file, PageTitle title,
                         std::vector<uint32_t> keysByNumber) {
    TitleFile& waiting = m_files[file];
    waiting.titles.push_back(std::move(title));
    waiting.keysByNumber = std::move(keysByNumber);
}

bool CWaitingTitles::Store() {
    bool stored = true;
    for (const auto& [file, waiting] : m_files) {
        const std::vector<uint32_t>& keys = waiting.keysByNumber;
        stored = StoreTitles(file, waiting.titles,
                             [&](uint16_t number, uint32_t key) {
                                 return number < keys.size() && keys[number] == key;
                             }) &&
                 stored;
    }
    m_files.clear();
    return stored;
}
