// Word dictionary benchmarks over real text: the words of the HTML and text
// documents installed on this machine (licences, package docs), cut into
// word-character runs with the letter table. Measures adding, finding and
// walking words, writing and reading the words record, and the memory of the
// packed letter arrays against arrays of 70 inline slots, measured in the
// same run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/le_coding.h"

namespace {

// One word occurrence of the corpus. page is its document's number modulo 256, which is passed to
// PageMask::Single.
struct Word {
    std::string text;
    int page;  // the document's number modulo 256
};

bool IsTextDocument(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    const std::string ext = p.extension().string();
    return ext == ".html" || ext == ".htm" || ext == ".txt" || ext == ".md" || ext == ".rst" ||
           name == "copyright" || name.rfind("README", 0) == 0 ||
           p.parent_path() == "/usr/share/common-licenses";
}

// Up to ~12 MB of documents, in path order so that runs are comparable.
const std::vector<Word>& Corpus() {
    // Built once, on the first call, and shared by all benchmarks. Each benchmark calls Corpus or
    // BuildDictionary before its timed loop, so reading the files is never timed.
    static const std::vector<Word> words = [] {
        std::vector<std::filesystem::path> files;
        // An error on a root, including a missing folder, quietly ends that root's walk;
        // unreadable subfolders are skipped instead of stopping it.
        for (const char* root : {"/usr/share/common-licenses", "/usr/share/doc"}) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(
                     root, std::filesystem::directory_options::skip_permission_denied, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec) && IsTextDocument(it->path()))
                    files.push_back(it->path());
        }
        // Sorting fixes the page numbers and the cut-off point, so the same files always give the
        // same corpus.
        std::sort(files.begin(), files.end());
        std::vector<Word> out;
        size_t total = 0;
        int page = 0;
        for (const auto& f : files) {
            // The check comes before each file, so the last file read can go past the 12 MiB
            // (12,582,912 bytes) limit. With 5 MiB files, the third brings the total to 15 MiB and
            // the fourth is never read.
            if (total > 12u << 20) break;
            std::ifstream in(f, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            const std::string text = s.str();
            total += text.size();
            std::string run;
            // Words are runs of word characters. A run longer than 255 keeps only its first 255,
            // and a one-character run is dropped at the next non-word character.
            for (char c : text) {
                if (letters::IsWordCharacter(static_cast<uint8_t>(c))) {
                    if (run.size() < 255) run.push_back(c);
                } else if (!run.empty()) {
                    // Page numbers wrap: the 300th file (page 299) shares page 43 with the 44th
                    // file.
                    if (run.size() >= 2) out.push_back({run, page % 256});
                    run.clear();
                }
            }
            // Every file read takes a number, even one that yields no words.
            ++page;
        }
        return out;
    }();
    return words;
}

// Every corpus occurrence is added, duplicates included, each under its own single-page mask;
// benchmarks call this outside their timed loops.
std::unique_ptr<CDictionary> BuildDictionary() {
    auto d = std::make_unique<CDictionary>();
    for (const Word& w : Corpus())
        d->AddWord(PageMask::Single(w.page), w.text.data(), static_cast<int>(w.text.size()));
    return d;
}

// The alternative layout: every array holds 70 inline slots.
struct InlineArray {
    // Holds one bit per letter already placed in this array, tested with letters::LetterBit.
    uint64_t present = 0;
    // Indexed by letters::LetterCode; all kSlotCount slots exist whether they are used or not.
    CDictionaryLetter slots[CDictionaryLetterArray::kSlotCount];
};
struct InlineDictionary {
    std::vector<std::unique_ptr<InlineArray>> arrays;
    // Array 0 is the root that every walk starts from.
    InlineDictionary() { arrays.push_back(std::make_unique<InlineArray>()); }
    // Walks one array per letter. A letter's first arrival sets its present bit and its folded
    // letter. Every letter but the last descends into its slot's child, appending a new array when
    // child is -1. The last letter ORs mask into the slot's pages. Adding "cat" to an empty
    // dictionary creates arrays 1 and 2 and marks t's slot in array 2.
    void AddWord(const PageMask& mask, const std::string& w) {
        size_t current = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            const auto b = static_cast<uint8_t>(w[i]);
            const int code = letters::LetterCode(b);
            InlineArray& a = *arrays[current];
            CDictionaryLetter& slot = a.slots[code];
            if (!(a.present & letters::LetterBit(b))) {
                a.present |= letters::LetterBit(b);
                slot.letter = letters::FoldCase(b);
            }
            if (i + 1 < w.size()) {
                if (slot.child == -1) {
                    slot.child = static_cast<int32_t>(arrays.size());
                    arrays.push_back(std::make_unique<InlineArray>());
                }
                current = static_cast<size_t>(slot.child);
            } else {
                slot.pages |= mask;
            }
        }
    }
    // Folds each letter and follows the same path; a missing letter or child gives an empty mask.
    // At the last letter, the stored pages cut by filter are returned only when the slot holds
    // that folded letter.
    PageMask FindWord(const PageMask& filter, const std::string& w) const {
        size_t current = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            const auto b = letters::FoldCase(static_cast<uint8_t>(w[i]));
            const InlineArray& a = *arrays[current];
            if (!(a.present & letters::LetterBit(b))) return PageMask();
            const CDictionaryLetter& slot = a.slots[letters::LetterCode(b)];
            if (i + 1 == w.size()) return slot.letter == b ? (slot.pages & filter) : PageMask();
            if (slot.child == -1) return PageMask();
            current = static_cast<size_t>(slot.child);
        }
        // Reached only for an empty word.
        return PageMask();
    }
};

// Each round builds a fresh dictionary from the whole corpus. Passing ArrayCount through
// DoNotOptimize keeps the build from being dropped, and the items counted are word occurrences
// added.
void BM_AddWords(benchmark::State& state) {
    const auto& corpus = Corpus();
    for (auto _ : state) {
        CDictionary d;
        for (const Word& w : corpus)
            d.AddWord(PageMask::Single(w.page), w.text.data(), static_cast<int>(w.text.size()));
        benchmark::DoNotOptimize(d.ArrayCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_AddWords)->Unit(benchmark::kMillisecond);

// Runs the same rounds over the inline layout, for comparison.
void BM_AddWords_InlineSlots(benchmark::State& state) {
    const auto& corpus = Corpus();
    for (auto _ : state) {
        InlineDictionary d;
        for (const Word& w : corpus) d.AddWord(PageMask::Single(w.page), w.text);
        benchmark::DoNotOptimize(d.arrays.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_AddWords_InlineSlots)->Unit(benchmark::kMillisecond);

// Every lookup is of a word that was added, so each one follows its path to the end.
void BM_FindWords(benchmark::State& state) {
    const auto& corpus = Corpus();
    const auto d = BuildDictionary();
    for (auto _ : state)
        for (const Word& w : corpus)
            benchmark::DoNotOptimize(
                d->FindWord(PageMask::Full(), w.text.data(), static_cast<int>(w.text.size())));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_FindWords)->Unit(benchmark::kMillisecond);

void BM_FindWords_InlineSlots(benchmark::State& state) {
    const auto& corpus = Corpus();
    InlineDictionary d;
    for (const Word& w : corpus) d.AddWord(PageMask::Single(w.page), w.text);
    for (auto _ : state)
        for (const Word& w : corpus) benchmark::DoNotOptimize(d.FindWord(PageMask::Full(), w.text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_FindWords_InlineSlots)->Unit(benchmark::kMillisecond);

// words sums over every round, so items processed is the total walked. A walk ends at the first
// empty mask from Start or Next.
void BM_WalkWords(benchmark::State& state) {
    const auto d = BuildDictionary();
    int64_t words = 0;
    for (auto _ : state) {
        CDictionaryWordIterator it;
        std::string w;
        for (PageMask m = it.Start(*d, PageMask::Full(), w); m.Any(); m = it.Next(w)) ++words;
    }
    state.SetItemsProcessed(words);
}
BENCHMARK(BM_WalkWords)->Unit(benchmark::kMillisecond);

void BM_WriteWords(benchmark::State& state) {
    const auto d = BuildDictionary();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        d->WriteWords(&out, PageMask::Full());
        bytes += out.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteWords)->Unit(benchmark::kMillisecond);

// The record is written once, outside the loop. p is reset each round because ReadWords is given
// its address.
void BM_ReadWords(benchmark::State& state) {
    const auto d = BuildDictionary();
    std::string out;
    d->WriteWords(&out, PageMask::Full());
    for (auto _ : state) {
        CDictionary back;
        const uint8_t* p = le::BytesOf(out);
        benchmark::DoNotOptimize(back.ReadWords(&p, p + out.size(), PageMask::Full()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_ReadWords)->Unit(benchmark::kMillisecond);

// The same record from a copy of the entry, as CStoreBucket::ReadEntry gives
// it; the copy is part of each round, as it is of each read of a stored record.
void BM_ReadWords_StoredCopy(benchmark::State& state) {
    const auto d = BuildDictionary();
    std::string out;
    d->WriteWords(&out, PageMask::Full());
    for (auto _ : state) {
        CDictionary back;
        const std::string copy = out;
        const uint8_t* p = le::BytesOf(copy);
        benchmark::DoNotOptimize(back.ReadWords(&p, p + copy.size(), PageMask::Full()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_ReadWords_StoredCopy)->Unit(benchmark::kMillisecond);

// Memory of the letter arrays of the corpus dictionary: not timed, reported
// as counters (bytes per array, packed and inline).
void BM_LetterArrayMemory(benchmark::State& state) {
    // The counts are taken once, before the loop, which only spins through the single round that
    // Iterations(1) asks for.
    const auto d = BuildDictionary();
    size_t filled = 0, heap = 0, maxFilled = 0, single = 0;
    for (int i = 0; i < d->ArrayCount(); ++i) {
        const CDictionaryLetterArray& a = d->Array(i);
        const size_t n = static_cast<size_t>(a.FilledCount());
        filled += n;
        maxFilled = std::max(maxFilled, n);
        single += n == 1;
        // The heap chunk of the slot block: usable size plus the chunk header.
        if (a.FilledSlots())
            heap += malloc_usable_size(const_cast<CDictionaryLetter*>(a.FilledSlots())) +
                    sizeof(size_t);
    }
    for (auto _ : state) benchmark::DoNotOptimize(filled);
    const double arrays = d->ArrayCount();
    state.counters["words"] = static_cast<double>(Corpus().size());
    state.counters["arrays"] = arrays;
    state.counters["slots_per_array"] = static_cast<double>(filled) / arrays;
    state.counters["one_slot_arrays_pct"] = 100.0 * static_cast<double>(single) / arrays;
    // Gives the bytes per array if each slot block held exactly its filled slots. For example,
    // 1000 arrays of 16 bytes and 3000 filled slots of 24 bytes give (16000 + 72000) / 1000 = 88.
    state.counters["packed_payload_B"] =
        (static_cast<double>(sizeof(CDictionaryLetterArray)) * arrays +
         static_cast<double>(filled * sizeof(CDictionaryLetter))) /
        arrays;
    // The same measure, but with the slot blocks as the heap gives them (usable size plus header)
    // in place of exact slot bytes.
    state.counters["packed_heap_B"] =
        (static_cast<double>(sizeof(CDictionaryLetterArray)) * arrays + static_cast<double>(heap)) /
        arrays;
    state.counters["inline_B"] = static_cast<double>(sizeof(InlineArray));
    // Above 1 when an inline array takes more bytes than a packed one does on the heap.
    state.counters["inline_over_packed"] =
        sizeof(InlineArray) / state.counters["packed_heap_B"].value;
}
BENCHMARK(BM_LetterArrayMemory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
