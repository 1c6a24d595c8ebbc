// Deleting many rows of a record table: half the sent items at 10,000 to 1,000,000 rows in one
// pass, the purge of items older than the cut-off, the row-by-row deletion they replace (10,000
// and 30,000 rows only: it is quadratic), and a plain C++ baseline that compacts a vector of the
// same rows' text.
//
// Each size's case runs after a warm-up, five times; the report gives the minimum and the median
// CPU time and the page faults of the timed part beside them, the growth per tenfold of rows and
// each case against its baseline. The table (or the baseline's vector) is made before the timing
// of each iteration and destroyed after it: only the deletion is timed.

#include "core/store/schemas.h"
#include "core/tables/date_time.h"
#include "growth_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kToday = 46000;

// Sent items spread over 80 days before today: half are older than the 40 days kept.
std::unique_ptr<TdxMemData> sentItems(int rows) {
    auto t = schemas::makeSentItems();
    t->SuspendViews();
    for (int i = 0; i < rows; ++i) {
        std::vector<FieldValue> values(static_cast<size_t>(t->FieldCount()));
        for (int f = 1; f < t->FieldCount(); ++f) {
            switch (t->Field(f).Kind()) {
            case FieldKind::String:
                values[static_cast<size_t>(f)] = "text of row " + std::to_string(i);
                break;
            case FieldKind::Date:
                values[static_cast<size_t>(f)] = int32_t(kToday - 80 + (i % 80));
                break;
            case FieldKind::Integer:
            case FieldKind::Time:
                values[static_cast<size_t>(f)] = int32_t(i % 1000);
                break;
            case FieldKind::Float:
                values[static_cast<size_t>(f)] = 46000.5;
                break;
            case FieldKind::Boolean:
                values[static_cast<size_t>(f)] = false;
                break;
            }
        }
        t->AddRow(values);
    }
    t->ResumeViews();
    return t;
}

std::vector<int> everyOther(int rows) {
    std::vector<int> out;
    for (int r = 0; r < rows; r += 2)
        out.push_back(r);
    return out;
}

// The sent items of each size, made once: each iteration deletes from a fresh copy of them.
const TdxMemData& master(int rows) {
    static std::map<int, std::unique_ptr<TdxMemData>> made;
    auto& t = made[rows];
    if (!t)
        t = sentItems(rows);
    return *t;
}

// A fresh table with the rows of sentItems(rows), in their order, copied in one pass: the rows'
// bookmarks are those of a table just made.
std::unique_ptr<TdxMemData> freshSentItems(int rows) {
    const TdxMemData& from = master(rows);
    auto t = schemas::makeSentItems();
    std::vector<std::pair<int, int>> all;
    for (int f = 1; f < from.FieldCount(); ++f)
        all.emplace_back(f, f);
    t->AppendRowsFrom(from, all, {});
    return t;
}

void BM_DeleteHalf(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PageFaults faults(state);
    for (auto _ : state) {
        std::unique_ptr<TdxMemData> t;
        std::vector<int> bookmarks;
        {
            Untimed setup(state, faults);
            t = freshSentItems(rows);
            for (int r : everyOther(rows))
                bookmarks.push_back(t->BookmarkAt(r));
        }
        t->DeleteBookmarked(bookmarks);
        benchmark::DoNotOptimize(t->RowCount());
        Untimed teardown(state, faults);
        t.reset();
    }
}

// The sent-items window's purge: read each row's day, delete the old ones in one pass.
void BM_Purge(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PageFaults faults(state);
    for (auto _ : state) {
        std::unique_ptr<TdxMemData> t;
        {
            Untimed setup(state, faults);
            t = freshSentItems(rows);
        }
        const int created = t->FieldIndex("create_date");
        const double cutOff = kToday - 40;
        std::vector<int> old;
        for (int r = 0; r < t->RowCount(); ++r) {
            const FieldValue day = t->CellValue(r, created);
            if (!isNull(day) && numericOrZero(day) < cutOff)
                old.push_back(r);
        }
        t->DeleteRows(old);
        benchmark::DoNotOptimize(t->RowCount());
        Untimed teardown(state, faults);
        t.reset();
    }
}

// What the windows did before: to each bookmark, then Delete, one row at a time.
void BM_DeleteHalfOneByOne(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PageFaults faults(state);
    for (auto _ : state) {
        std::unique_ptr<TdxMemData> t;
        std::vector<int> bookmarks;
        {
            Untimed setup(state, faults);
            t = freshSentItems(rows);
            for (int r : everyOther(rows))
                bookmarks.push_back(t->BookmarkAt(r));
            t->SuspendViews();
        }
        for (int b : bookmarks) {
            t->ReturnToBookmark(b);
            t->Delete();
        }
        benchmark::DoNotOptimize(t->RowCount());
        Untimed teardown(state, faults);
        t->ResumeViews();
        t.reset();
    }
}

// Plain C++: one compaction of a vector holding each row's text.
void BM_PlainCompactionBaseline(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    PageFaults faults(state);
    for (auto _ : state) {
        std::vector<std::string> v;
        std::vector<char> doomed;
        {
            Untimed setup(state, faults);
            v.reserve(static_cast<size_t>(rows));
            for (int i = 0; i < rows; ++i)
                v.push_back("text of row " + std::to_string(i) + std::string(120, 'x'));
            doomed.assign(static_cast<size_t>(rows), 0);
            for (int r : everyOther(rows))
                doomed[static_cast<size_t>(r)] = 1;
        }
        size_t i = 0;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const std::string&) { return doomed[i++]; }),
                v.end());
        benchmark::DoNotOptimize(v.data());
        // The strings kept are freed untimed, as the tables' rows are.
        Untimed teardown(state, faults);
        std::vector<std::string>().swap(v);
    }
}

} // namespace

BENCHMARK(BM_DeleteHalf)->Apply(tenfoldRows)->Apply(measured);
BENCHMARK(BM_Purge)->Apply(tenfoldRows)->Apply(measured);
BENCHMARK(BM_PlainCompactionBaseline)->Apply(tenfoldRows)->Apply(measured);
BENCHMARK(BM_DeleteHalfOneByOne)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5)
    ->Apply(measured);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter({{"BM_DeleteHalf", "BM_PlainCompactionBaseline"},
                             {"BM_Purge", "BM_PlainCompactionBaseline"},
                             {"BM_DeleteHalfOneByOne", "BM_DeleteHalf"}},
                            GrowthReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
