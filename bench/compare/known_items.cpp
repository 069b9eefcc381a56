// The known-item searches of the documentation corpus (see known_items.h).
#include "bench/compare/known_items.h"

#include <cctype>

#include "bench/compare/corpus.h"

namespace compare {

namespace {

// The folders of the three packages, as the answers end.
#define PY "/python3.11/html/"
// Each macro joins the literal after it by string-literal concatenation, so PG "sql-vacuum.html"
// is the single answer end /postgresql-doc-15/html/sql-vacuum.html; the leading slash keeps an
// answer from matching the tail of a longer folder name.
#define PG "/postgresql-doc-15/html/"
#define CPP "/cppreference/doc/html/en/cpp/"

}  // namespace

const std::vector<KnownItem>& KnownItems() {
    // A function-local static is built once on the first call, and every call returns the same
    // vector; when an item has several answers, any one of them counts.
    static const std::vector<KnownItem> items{
        // Python
        {"unicode", {PY "howto/unicode.html"}},
        {"regular expression", {PY "library/re.html", PY "howto/regex.html"}},
        {"json encode decode", {PY "library/json.html"}},
        {"argparse", {PY "library/argparse.html", PY "howto/argparse.html"}},
        {"list comprehension", {PY "tutorial/datastructures.html"}},
        {"virtual environment", {PY "library/venv.html", PY "tutorial/venv.html"}},
        {"format string syntax", {PY "library/string.html"}},
        {"dataclass", {PY "library/dataclasses.html"}},
        {"asyncio event loop", {PY "library/asyncio-eventloop.html"}},
        {"subprocess run", {PY "library/subprocess.html"}},
        {"path join", {PY "library/os.path.html"}},
        {"sqlite", {PY "library/sqlite3.html"}},
        {"logging cookbook", {PY "howto/logging-cookbook.html"}},
        {"datetime timezone", {PY "library/datetime.html"}},
        {"contextlib", {PY "library/contextlib.html"}},
        {"itertools", {PY "library/itertools.html"}},
        {"descriptor howto", {PY "howto/descriptor.html"}},
        {"exception hierarchy", {PY "library/exceptions.html"}},
        {"sorting howto", {PY "howto/sorting.html"}},
        {"namedtuple", {PY "library/collections.html"}},
        {"typing generics", {PY "library/typing.html"}},
        {"unittest mock", {PY "library/unittest.mock.html"}},
        {"pathlib", {PY "library/pathlib.html"}},
        {"lru cache", {PY "library/functools.html"}},
        // PostgreSQL
        {"vacuum full", {PG "sql-vacuum.html"}},
        {"window function", {PG "functions-window.html", PG "tutorial-window.html"}},
        {"create index concurrently", {PG "sql-createindex.html"}},
        {"autovacuum naptime", {PG "runtime-config-autovacuum.html"}},
        {"pg_stat_activity", {PG "monitoring-stats.html"}},
        {"json functions", {PG "functions-json.html"}},
        {"alter table add column", {PG "sql-altertable.html"}},
        {"transaction isolation", {PG "transaction-iso.html"}},
        {"explain analyze", {PG "sql-explain.html", PG "using-explain.html"}},
        {"pg_dump archive", {PG "app-pgdump.html"}},
        {"string functions", {PG "functions-string.html"}},
        {"date time functions", {PG "functions-datetime.html"}},
        {"row level security", {PG "ddl-rowsecurity.html"}},
        {"foreign key constraint", {PG "ddl-constraints.html"}},
        {"with query recursive", {PG "queries-with.html"}},
        {"full text search", {PG "textsearch.html", PG "textsearch-intro.html"}},
        {"create trigger function", {PG "sql-createtrigger.html"}},
        {"shared buffers", {PG "runtime-config-resource.html"}},
        {"streaming replication", {PG "warm-standby.html"}},
        // C++
        {"vector push back", {CPP "container/vector/push_back.html"}},
        {"unique ptr", {CPP "memory/unique_ptr.html"}},
        {"string find", {CPP "string/basic_string/find.html"}},
        {"unordered map", {CPP "container/unordered_map.html"}},
        {"shared ptr", {CPP "memory/shared_ptr.html"}},
        {"lambda", {CPP "language/lambda.html"}},
        {"std move", {CPP "utility/move.html"}},
        {"range for loop", {CPP "language/range-for.html"}},
        {"sort algorithm", {CPP "algorithm/sort.html"}},
        {"lock guard", {CPP "thread/lock_guard.html"}},
        {"optional", {CPP "utility/optional.html"}},
        {"virtual function", {CPP "language/virtual.html"}},
        {"static cast", {CPP "language/static_cast.html"}},
        {"constexpr", {CPP "language/constexpr.html"}},
        {"string view", {CPP "string/basic_string_view.html"}},
        {"condition variable", {CPP "thread/condition_variable.html"}},
    };
    return items;
}

namespace {

// The number at text[*at], moving *at past it; false when there is none.
bool ReadNumber(const std::string& text, size_t* at, size_t* number) {
    // At most nine digits are read, so the value stays below 1,000,000,000 and fits a size_t even
    // at 32 bits.
    const size_t start = *at;
    *number = 0;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at])) &&
           *at - start < 9)
        *number = *number * 10 + static_cast<size_t>(text[(*at)++] - '0');
    // Returns false when no digit was at *at. A longer run stops after nine digits and leaves *at
    // on a digit, which the caller's check for '/' then rejects.
    return *at > start;
}

}  // namespace

std::string CorpusAddressOf(const std::string& address) {
    static const std::string kCopies = "/copies/";
    // Every occurrence of /copies/ is tried from left to right, and the first that parses as
    // /copies/N/I followed by '/' or by the end wins.
    for (size_t found = address.find(kCopies); found != std::string::npos;
         found = address.find(kCopies, found + 1)) {
        size_t at = found + kCopies.size(), copy = 0, folder = 0;
        // The copy number is read only to step past it, so all copies of a folder map to the same
        // path.
        if (!ReadNumber(address, &at, &copy) || at >= address.size() || address[at] != '/')
            continue;
        ++at;
        if (!ReadNumber(address, &at, &folder) || folder >= CorpusFolders().size() ||
            (at < address.size() && address[at] != '/'))
            continue;
        // Example: /w/copies/4/2/howto/sorting.html reads copy 4 and folder 2 and leaves at on
        // /howto/sorting.html, so the result is CorpusFolders()[2] followed by that rest.
        return CorpusFolders()[folder] + address.substr(at);
    }
    // No occurrence parsed, so an address outside a copy comes back unchanged.
    return address;
}

size_t FirstAnswerRank(const KnownItem& item, const std::vector<std::string>& ranked) {
    // The pages are scanned in rank order with every answer tried at each, so the earliest page
    // that matches any answer decides. i + 1 makes ranks start at 1 and leaves 0 for a miss, which
    // includes an empty list.
    for (size_t i = 0; i < ranked.size(); ++i) {
        const std::string address = CorpusAddressOf(ranked[i]);
        for (const std::string& answer : item.answers)
            if (address.ends_with(answer)) return i + 1;
    }
    return 0;
}

KnownItemFigures FiguresOfRanks(const std::vector<size_t>& ranks) {
    KnownItemFigures figures;
    figures.searches = ranks.size();
    // With no ranks, all three fractions stay 0 and there is no division by zero.
    if (ranks.empty()) return figures;
    for (size_t rank : ranks) {
        // A miss counts in the denominator but adds nothing.
        if (rank == 0) continue;
        if (rank == 1) figures.successAt1 += 1;
        if (rank <= 5) figures.successAt5 += 1;
        figures.meanReciprocalRank += 1.0 / static_cast<double>(rank);
    }
    // Example: ranks {1, 3, 0, 6} give success@1 of 1/4 = 0.25, success@5 of 2/4 = 0.5, and a mean
    // reciprocal rank of (1 + 1/3 + 0 + 1/6) / 4 = 0.375.
    const auto n = static_cast<double>(ranks.size());
    figures.successAt1 /= n;
    figures.successAt5 /= n;
    figures.meanReciprocalRank /= n;
    return figures;
}

}  // namespace compare
