// Cost of the database layer's basic paths: a bound insert and a LIKE scan.
#include "store/sqlite_conn.h"

#include <benchmark/benchmark.h>

namespace quillet {
namespace {

// An in-memory database with one statement compiled once. Each iteration binds a fresh title from
// the counter and a fixed 200-byte content, then runs it.
void BM_BoundInsert(benchmark::State& state) {
    auto conn = SQLiteConn::open(":memory:");
    conn->runStatement("create table k (id integer primary key, title text, content text);");
    SqlStatement insert = conn->compileStatement("insert into k (title, content) values (?, ?)");
    const std::string content(200, 'x');
    int i = 0;
    for (auto _ : state) {
        insert.bindText(1, "title " + std::to_string(++i));
        insert.bindText(2, content);
        benchmark::DoNotOptimize(insert.runStatement());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoundInsert);

void BM_LikeScan(benchmark::State& state) {
    auto conn = SQLiteConn::open(":memory:");
    conn->runStatement("create table k (id integer primary key, title text);");
    {
        SqlTransaction tx(*conn);
        SqlStatement insert = conn->compileStatement("insert into k (title) values (?)");
        // i × 7919 % 100003 scatters the numbers in the titles: i = 1 gives 7919 and i = 13 gives
        // 2941.
        for (int i = 0; i < state.range(0); ++i) {
            insert.bindText(1, "question number " + std::to_string(i * 7919 % 100003));
            insert.runStatement();
        }
        tx.commit();
    }
    // The pattern from likeContains is quoted as an SQL literal, with backslash named as its
    // escape character. Each iteration counts the titles containing 99.
    const std::string sql =
        "select count(*) from k where title like " + sqlQuote(likeContains("99")) + " escape '\\'";
    for (auto _ : state) {
        benchmark::DoNotOptimize(conn->runScalar(sql));
    }
}
// Microsecond units suit the short scans of 1,000 and 10,000 rows.
BENCHMARK(BM_LikeScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillet
