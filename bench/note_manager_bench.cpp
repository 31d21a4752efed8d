// The note manager's statements and rows with 10,000 customers (all in the default category,
// the one the window opens on) and 100,000 notes: the customer list, one customer's notes and
// the most recent notes.
#include "customer_ui/customer_forms.h"
#include "store/data_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace quillet {
namespace {

// Notes go to customers in turn, so each of the 10,000 customers gets exactly 100,000 / 10,000 =
// 10 notes.
constexpr int kCustomers = 10000;
constexpr int kNotes = 100000;

// One store for every benchmark here, made on first use.
DataStore& noteStore() {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / "quillet_note_manager_bench").string();
    // The lambda runs once, on the first noteStore() call. That call comes before the benchmark's
    // timed loop, so building 110,000 rows is never timed. The folder is wiped before the build.
    static std::unique_ptr<DataStore> store = [] {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DataStore::Options options;
        options.programDirectory = dir + "/";
        auto made = std::make_unique<DataStore>(options);
        made->initialise();
        SQLiteConn* conn = made->connection();
        conn->beginTransaction();
        SqlStatement customer = conn->compileStatement(
            "insert into T_Corvel_Customer_Info (UserID, qq, Customer_Nick, CateId, Company, "
            "Mobile, Email, Remark, UpdateDate) values (?1, ?2, ?3, 1, ?4, ?5, ?6, ?7, ?8)");
        // UserID runs 1 to 10,000 and qq is 100000 + UserID, so customer 4321 has qq 104321.
        for (int i = 1; i <= kCustomers; ++i) {
            customer.bindInt(1, i);
            customer.bindText(2, std::to_string(100000 + i));
            customer.bindText(3, "客户" + std::to_string(i));
            customer.bindText(4, "公司" + std::to_string(i % 50));
            customer.bindText(5, "1380000" + std::to_string(1000 + i % 9000));
            customer.bindText(6, "c" + std::to_string(i) + "@example.com");
            customer.bindText(7, "要求退款");
            // The month is 1 + i % 9 and the day is 1 followed by i % 10, so dates fall from
            // 2012-01-10 to 2012-09-19: i = 23 gives 2012-06-13.
            customer.bindText(8, "2012-0" + std::to_string(1 + i % 9) + "-1" +
                                     std::to_string(i % 10) + " 10:00:00");
            customer.runStatement();
            customer.rewind();
        }
        customer.finish();
        SqlStatement note = conn->compileStatement(
            "insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag) "
            "values (?1, ?2, '发货时间，改地址，催单', ?3, 0)");
        for (int i = 0; i < kNotes; ++i) {
            // Note i goes to userid 1 + i % 10000 with qq 100001 + i % 10000, the matching
            // customer: note 4320 goes to userid 4321, qq 104321.
            note.bindInt(1, 1 + i % kCustomers);
            note.bindText(2, std::to_string(100001 + i % kCustomers));
            // Note days run from the 20th to the 27th (i % 8), after every customer's update date.
            note.bindText(3, "2012-0" + std::to_string(1 + i % 9) + "-2" + std::to_string(i % 8) +
                                 " 10:00:00");
            note.runStatement();
            note.rewind();
        }
        note.finish();
        // All 110,000 inserts commit in this single transaction.
        conn->commitTransaction();
        return made;
    }();
    return *store;
}

void BM_NoteManagerCustomerRows(benchmark::State& state) {
    DataStore& store = noteStore();
    // Category 1 holds every customer, so this lists all 10,000.
    const std::string sql = customer::categoryViewSql(1, DataStore::kRecentNotesLength).sql;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = customer::queryCustomers(&store, sql).size();
        benchmark::DoNotOptimize(rows);
    }
    // The counter is the row count from the last iteration.
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_NoteManagerCustomerRows)->Unit(benchmark::kMillisecond);

void BM_NoteManagerNotesOfOneCustomer(benchmark::State& state) {
    DataStore& store = noteStore();
    std::size_t rows = 0;
    for (auto _ : state) {
        // Customer 4321 gets notes 4320, 14320 and so on up to 94320: 10 rows.
        rows = customer::queryNotes(&store, customer::managerNotesSql(4321)).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_NoteManagerNotesOfOneCustomer)->Unit(benchmark::kMillisecond);

void BM_NoteManagerRecentNotes(benchmark::State& state) {
    DataStore& store = noteStore();
    // -1 selects the recent-notes view rather than a category.
    const std::string sql = customer::categoryViewSql(-1, DataStore::kRecentNotesLength).sql;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = customer::queryNotes(&store, sql).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_NoteManagerRecentNotes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillet
