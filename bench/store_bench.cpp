// The store's operator-facing paths: the per-keystroke search and saving an item.
#include "platform/text.h"
#include "store/data_store.h"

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
    std::uniform_int_distribution<int> area(16, 55);
    std::uniform_int_distribution<int> position(1, 94);
    std::string gbk;
    for (int i = 0; i < characters; ++i) {
        const int a = area(rng);
        const int p = a == 55 ? position(rng) % 89 + 1 : position(rng);
        gbk += static_cast<char>(a + 160);
        gbk += static_cast<char>(p + 160);
    }
    return gbkToUtf8(gbk);
}

class BenchStore {
public:
    explicit BenchStore(int items) {
        dir_ = std::filesystem::temp_directory_path() /
               ("quillet-bench-" + std::to_string(items) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        DataStore::Options options;
        options.programDirectory = dir_.string() + "/";
        store_ = std::make_unique<DataStore>(options);
        store_->initialise();
        std::mt19937 rng(items);
        std::uniform_int_distribution<int> titleLength(6, 20);
        std::uniform_int_distribution<int> answerLength(50, 300);
        SqlTransaction tx(*store_->connection());
        for (int i = 0; i < items; ++i) {
            store_->addKnowledgeItemEx(chineseText(rng, titleLength(rng)) + " " + std::to_string(i),
                                       chineseText(rng, answerLength(rng)), 1, 0);
        }
        tx.commit();
    }
    ~BenchStore() {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    DataStore& store() { return *store_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<DataStore> store_;
};

BenchStore& storeWith(int items) {
    static std::map<int, std::unique_ptr<BenchStore>> stores;
    auto& slot = stores[items];
    if (!slot) {
        slot = std::make_unique<BenchStore>(items);
    }
    return *slot;
}

// Keywords: one letter, two pinyin initials, four Chinese characters (客服问题).
const char* const kKeywords[] = {"a", "zh", "\xE5\xAE\xA2\xE6\x9C\x8D\xE9\x97\xAE\xE9\xA2\x98"};
const char* const kKeywordNames[] = {"one letter", "two initials", "four characters"};

void BM_SearchKnowledge(benchmark::State& state) {
    DataStore& store = storeWith(static_cast<int>(state.range(0))).store();
    const char* keyword = kKeywords[state.range(1)];
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<OneClickReply> results;
        store.searchKnowledge(keyword, results);
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(std::string(kKeywordNames[state.range(1)]) + ", " + std::to_string(found) +
                   " found");
}
BENCHMARK(BM_SearchKnowledge)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_AddKnowledgeItemEx(benchmark::State& state) {
    DataStore& store = storeWith(1000).store();
    std::mt19937 rng(7);
    const std::string title = chineseText(rng, 12);
    const std::string answer = chineseText(rng, 150);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.addKnowledgeItemEx(title, answer, 1, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddKnowledgeItemEx)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillet
