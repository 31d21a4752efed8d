// The store's operator-facing paths: the per-keystroke search and saving an item.
#include "platform/text.h"
#include "store/data_store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>

namespace quillet {
namespace {

// Random GB2312 level-1 characters (common Chinese), as UTF-8.
std::string chineseText(std::mt19937& rng, int characters) {
    // Each character is an area from 16 to 55 and a position from 1 to 94, written as two bytes
    // offset by 160; for example, area 16 and position 1 give the bytes 176 and 161.
    std::uniform_int_distribution<int> area(16, 55);
    std::uniform_int_distribution<int> position(1, 94);
    std::string gbk;
    for (int i = 0; i < characters; ++i) {
        const int a = area(rng);
        // Area 55 is drawn with only 89 positions, so position(rng) % 89 + 1 folds a draw of 1..94
        // into 1..89.
        const int p = a == 55 ? position(rng) % 89 + 1 : position(rng);
        gbk += static_cast<char>(a + 160);
        gbk += static_cast<char>(p + 160);
    }
    return gbkToUtf8(gbk);
}

// Owns a store built in its own temporary directory and filled with a fixed number of random
// items; the directory is removed again when the object dies.
class BenchStore {
public:
    explicit BenchStore(int items) {
        // The item count and process id in the directory name let different sizes and concurrent
        // runs keep separate files; remove_all then clears any stale directory of the same name.
        dir_ = std::filesystem::temp_directory_path() /
               ("quillet-bench-" + std::to_string(items) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        DataStore::Options options;
        options.programDirectory = dir_.string() + "/";
        store_ = std::make_unique<DataStore>(options);
        store_->initialise();
        // Seeding with the item count makes each size produce the same texts on every run.
        std::mt19937 rng(items);
        std::uniform_int_distribution<int> titleLength(6, 20);
        std::uniform_int_distribution<int> answerLength(50, 300);
        // All inserts go through one transaction, committed after the loop.
        SqlTransaction tx(*store_->connection());
        for (int i = 0; i < items; ++i) {
            // Appending the loop index makes each title distinct even if two random titles repeat.
            store_->addKnowledgeItemEx(chineseText(rng, titleLength(rng)) + " " + std::to_string(i),
                                       chineseText(rng, answerLength(rng)), 1, 0);
        }
        tx.commit();
    }
    // The store is released before the directory is removed, so its database is closed before its
    // files are deleted.
    ~BenchStore() {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    DataStore& store() { return *store_; }
    std::string databasePath() const { return (dir_ / DataStore::kDatabaseFile).string(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<DataStore> store_;
};

// Builds each size once per process and hands every benchmark the same store; the map lives until
// program exit, when each BenchStore's destructor removes its directory.
BenchStore& storeWith(int items) {
    static std::map<int, std::unique_ptr<BenchStore>> stores;
    auto& slot = stores[items];
    if (!slot) {
        slot = std::make_unique<BenchStore>(items);
    }
    return *slot;
}

// The kinds of keyword typed into the search box.
struct Keyword {
    const char* text;
    const char* kind;
};
// Benchmarks pick keywords by index through state.range(1), so the order of these entries matters
// to the index lists in the registrations below.
const Keyword kKeywords[] = {
    {"a", "one letter (matches nearly all)"},
    {"zh", "two pinyin initials"},
    {"kefuwenti", "long full pinyin (ke fu wen ti)"},
    {"\xE5\xAE\xA2", "one Chinese character"},
    {"\xE5\xAE\xA2\xE6\x9C\x8D\xE9\x97\xAE\xE9\xA2\x98", "four Chinese characters"},
    {"xyzzy", "nothing matches"},
    {"zhon", "pinyin prefix (four letters)"},
    {"zhongg", "typing on into the next syllable (zhong g)"},
    {"yiyi", "two common syllables (yi yi)"},
};
constexpr int kKeywordCount = static_cast<int>(sizeof(kKeywords) / sizeof(kKeywords[0]));

// What the popup does on a keystroke: the ordered ids, then the rows of the first screenful.
void BM_SearchFirstScreen(benchmark::State& state) {
    // Argument 0 is the item count, and argument 1 is the index into kKeywords.
    DataStore& store = storeWith(static_cast<int>(state.range(0))).store();
    const Keyword& keyword = kKeywords[state.range(1)];
    std::vector<int> ids;
    // Building the index outside the timed loop means only the per-keystroke cost is measured.
    store.searchKnowledgeIds(keyword.text, ids); // builds the index once
    for (auto _ : state) {
        store.searchKnowledgeIds(keyword.text, ids);
        // Takes at most 10 ids; when nothing matches, first is empty.
        const std::vector<int> first(ids.begin(),
                                     ids.begin() + std::min<std::size_t>(ids.size(), 10));
        std::vector<OneClickReply> rows = store.knowledgeRowsById(first);
        benchmark::DoNotOptimize(rows.data());
    }
    // The count comes from the last iteration's search.
    state.counters["found"] = static_cast<double>(ids.size());
    state.SetLabel(keyword.kind);
}
// Two sizes times every keyword gives 18 runs.
BENCHMARK(BM_SearchFirstScreen)
    ->ArgsProduct({{10000, 100000}, benchmark::CreateDenseRange(0, kKeywordCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// The search as it was: every row scanned by SQL, every match's texts copied out.
void BM_SearchKnowledgeByScan(benchmark::State& state) {
    DataStore& store = storeWith(static_cast<int>(state.range(0))).store();
    const Keyword& keyword = kKeywords[state.range(1)];
    std::size_t found = 0;
    for (auto _ : state) {
        // Quoting sits inside the loop, so its cost is timed with the query.
        const std::string k = sqlQuote(keyword.text);
        SqlQuery q = store.connection()->runQuery(
            "select KnowledgeId, Title, Content, ClickNum from  T_Corvel_Knowledge_Info where ( "
            "contains(ShortPyInfo, " +
            k + ") or contains(title, " + k + ") or contains(QuestionPyInfo, " + k +
            ") or contains(content, " + k + ") )");
        std::vector<std::pair<long long, OneClickReply>> hits;
        while (!q.atEnd()) {
            // Column 3 (ClickNum) defaults to -1 and comes first in the pair, so it is the sort
            // key.
            hits.push_back({q.int64Field(3, -1), {q.intField(0), q.textField(1), q.textField(2)}});
            q.advance();
        }
        // Orders by click count, highest first; stable_sort keeps equal counts in the order SQL
        // returned them.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(keyword.kind);
}
BENCHMARK(BM_SearchKnowledgeByScan)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

// searchKnowledge today: the index's ids, then every match's texts.
void BM_SearchKnowledgeAllRows(benchmark::State& state) {
    DataStore& store = storeWith(static_cast<int>(state.range(0))).store();
    const Keyword& keyword = kKeywords[state.range(1)];
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<OneClickReply> results;
        store.searchKnowledge(keyword.text, results);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(keyword.kind);
}
// Runs only keywords 0, 3 and 5: one letter, one Chinese character, and a keyword that matches
// nothing.
BENCHMARK(BM_SearchKnowledgeAllRows)
    ->ArgsProduct({{10000, 100000}, {0, 3, 5}})
    ->Unit(benchmark::kMillisecond);

// Reading the whole table into a fresh index (the first search, or after another program
// wrote to the file), and what the index holds against the texts it searches.
void BM_SearchIndexBuild(benchmark::State& state) {
    BenchStore& bench = storeWith(static_cast<int>(state.range(0)));
    DataStore& store = bench.store();
    std::vector<int> ids;
    // The store's own index is built here, so knowledgeIndexStats reads a filled index after the
    // loop.
    store.searchKnowledgeIds("a", ids);
    // A second connection, so the store's own index keeps its hooks.
    std::unique_ptr<SQLiteConn> conn = SQLiteConn::open(bench.databasePath());
    KnowledgeIndex::Stats stats;
    for (auto _ : state) {
        // Each iteration builds a whole new index from the table; only the last one's stats are
        // kept.
        KnowledgeIndex index(*conn);
        stats = index.stats();
    }
    const KnowledgeIndex::Stats own = store.knowledgeIndexStats();
    state.counters["items"] = static_cast<double>(stats.items);
    state.counters["index_MB"] = static_cast<double>(own.memoryBytes) / 1e6;
    state.counters["texts_MB"] = static_cast<double>(own.textBytes) / 1e6;
    // The max with 1 keeps the ratio finite when textBytes is 0.
    state.counters["index/texts"] = static_cast<double>(own.memoryBytes) /
                                    static_cast<double>(std::max<std::size_t>(own.textBytes, 1));
}
// A fixed three iterations, since each one reads the whole table.
BENCHMARK(BM_SearchIndexBuild)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A click, then the next keystroke: the index reads the one changed row again.
void BM_SearchAfterClick(benchmark::State& state) {
    DataStore& store = storeWith(static_cast<int>(state.range(0))).store();
    std::vector<int> ids;
    // ids must not be empty after this search, because the loop takes an index modulo ids.size().
    store.searchKnowledgeIds("zh", ids);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the click's own write (a commit to disk) is not the search's
        // Clicks a different matching id each iteration; ids is refilled by the timed search, so
        // the clicked rows follow the newest order.
        store.recordClick(ids[static_cast<std::size_t>(next++) % ids.size()]);
        state.ResumeTiming();
        store.searchKnowledgeIds("zh", ids);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_SearchAfterClick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Times single saves into the shared 1000-item store, which grows by one row per iteration, with
// the same title and answer each time.
void BM_AddKnowledgeItemEx(benchmark::State& state) {
    DataStore& store = storeWith(1000).store();
    std::mt19937 rng(7);
    const std::string title = chineseText(rng, 12);
    const std::string answer = chineseText(rng, 150);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.addKnowledgeItemEx(title, answer, 1, 0));
    }
    // Reports a rate of saves per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddKnowledgeItemEx)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillet
