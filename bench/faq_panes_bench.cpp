// The knowledge manager's answer pane refilled (statement, rows, list items and layout) for
// knowledge bases of 1,000 to 100,000 answers, every answer in the listed category.
#include "kb_ui/faq_panes.h"
#include "store/data_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace quillet {
namespace {

// A store in a fresh directory holding `count` answers in category 1.
std::unique_ptr<DataStore> storeWith(int count, const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    DataStore::Options options;
    options.programDirectory = dir + "/";
    auto store = std::make_unique<DataStore>(options);
    store->initialise();
    SQLiteConn* conn = store->connection();
    conn->beginTransaction();
    SqlStatement insert = conn->compileStatement(
        "insert into T_Corvel_Knowledge_Info (CateId, Title, Content, importantType, CreateDate, "
        "showorder) values (1, ?1, ?2, ?3, '2026-01-01 00:00:00', ?4)");
    for (int i = 0; i < count; ++i) {
        insert.bindText(1, "发货时间" + std::to_string(i));
        insert.bindText(2, "亲，今天下单明天就发货哦，请耐心等待，有问题随时联系客服。");
        insert.bindInt(3, i % 10 == 0 ? 1 : 0);
        insert.bindInt(4, i);
        insert.runStatement();
        insert.rewind();
    }
    insert.finish();
    conn->commitTransaction();
    return store;
}

void BM_ManagerRefresh(benchmark::State& state) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / "quillet_faq_panes_bench").string();
    auto store = storeWith(static_cast<int>(state.range(0)), dir);
    widgets::MetaListModel list;
    list.SetClientSize(600, 400);
    kb::FaqAnswerPane pane(list, kb::FaqAnswerPane::Kind::Manager);
    for (auto _ : state) {
        pane.Refresh(store.get(), L"", true, 1);
        benchmark::DoNotOptimize(list.ItemCount());
    }
    state.counters["rows"] = static_cast<double>(list.ItemCount());
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ManagerRefresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillet
