// The entry of a cache's map that was used longest ago. The caches that keep
// what was read from the store's files across opens (directories, page-name
// tables, words records) give each entry a lastUse tick and drop the least
// recently used one when they are over their size.
#pragma once

// map: a map whose values have a lastUse member; it must not be empty.
template <typename Map>
typename Map::iterator LeastRecentlyUsed(Map& map) {
    auto oldest = map.begin();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    return oldest;
}
