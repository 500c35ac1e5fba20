/*
 * Collects families and rows, runs them through Google Benchmark and prints a summary table.
 * Family files call registerFamily during static initialisation. main then calls
 * registerAllFamilies, whose register functions call addRow; addRow records each row's byte count
 * and position and registers an ours benchmark plus optional opencv and memcpy ones. TableReporter
 * catches each finished run, splits its name at the last slash into row and kind, and stores the
 * time in that row. From those times main prints the ratios and bandwidth.
 */
#include "bench_common.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace ipbench {

namespace {

struct Row {
    double bytes = 0;
    double ours = 0, opencv = 0, memcpy = 0; // ns per call
};

// Function-local statics are built on first use, so registerFamily works in whatever order static
// initialisers run.
std::map<std::string, Row>& rows() {
    static std::map<std::string, Row> r;
    return r;
}
std::vector<std::string>& order() {
    static std::vector<std::string> o;
    return o;
}
std::vector<Family>& families() {
    static std::vector<Family> f;
    return f;
}

class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips aggregates and failed runs, so only plain iteration results fill the table.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string name = run.run_name.function_name; // without the min_time suffix
            size_t slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            std::string row = name.substr(0, slash), kind = name.substr(slash + 1);
            auto it = rows().find(row);
            if (it == rows().end()) continue;
            // The value is in nanoseconds because addRow sets kNanosecond on every benchmark.
            double ns = run.GetAdjustedRealTime(); // time unit is ns
            if (kind == "ours") it->second.ours = ns;
            else if (kind == "opencv") it->second.opencv = ns;
            else if (kind == "memcpy") it->second.memcpy = ns;
        }
    }
};

void registerAllFamilies() {
    std::vector<Family> sorted = families();
    std::sort(sorted.begin(), sorted.end(), [](const Family& a, const Family& b) { return a.order < b.order; });
    for (const Family& f : sorted) f.registerRows();
}

} // namespace

void registerFamily(Family family) {
    for (const Family& f : families())
        if (f.order == family.order || std::string(f.name) == family.name) {
            // Equal keys would leave the table order to static initialisation; a build mistake.
            std::fprintf(stderr, "ip_bench: family '%s' clashes with '%s'\n", family.name, f.name);
            std::abort();
        }
    families().push_back(family);
}

void addRow(const std::string& row, double bytes, std::function<void()> ours, std::function<void()> opencv,
            bool withMemcpy) {
    // Creates the row's entry or updates it; order() keeps insertion order for printing.
    rows()[row].bytes = bytes;
    order().push_back(row);
    auto reg = [&](const char* kind, std::function<void()> fn) {
        benchmark::RegisterBenchmark((row + "/" + kind).c_str(), [fn](benchmark::State& st) {
            for (auto _ : st) fn();
        })->Unit(benchmark::kNanosecond)->MinTime(0.2);
    };
    reg("ours", ours);
    if (opencv) reg("opencv", opencv);
    if (withMemcpy) {
        // memcpy of the bytes the row writes (half of what it moves for a read+write kernel).
        auto src = std::make_shared<Buffer>(size_t(bytes / 2) + 64, 3);
        auto dst = std::make_shared<Buffer>(size_t(bytes / 2) + 64, 4);
        size_t n = size_t(bytes / 2);
        reg("memcpy", [src, dst, n] { std::memcpy(dst->ptr, src->ptr, n); benchmark::ClobberMemory(); });
    }
}

} // namespace ipbench

int main(int argc, char** argv) {
    cv::setNumThreads(1); // single-threaded comparison
    ippStaticInit();
    ipbench::registerAllFamilies();
    benchmark::Initialize(&argc, argv);
    ipbench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %12s %12s %8s %9s %9s\n", "row", "ours (us)", "opencv (us)", "ratio", "GB/s", "% memcpy");
    for (const std::string& name : ipbench::order()) {
        const auto& r = ipbench::rows()[name];
        // A row whose ours benchmark didn't run, e.g. because it was filtered out, prints nothing.
        if (r.ours <= 0) continue;
        // Bytes per nanosecond equals GB/s: 6,220,800 bytes in 1,000,000 ns is 6.22 GB/s.
        double gbs = r.bytes / r.ours;
        std::printf("%-40s %12.1f ", name.c_str(), r.ours / 1000.0);
        // A ratio above 1 means ours is faster: 2000 ns for OpenCV against 1000 ns for ours prints
        // 2.00.
        if (r.opencv > 0) std::printf("%12.1f %8.2f ", r.opencv / 1000.0, r.opencv / r.ours);
        else std::printf("%12s %8s ", "-", "-");
        std::printf("%9.2f ", gbs);
        // Percent of memcpy speed: memcpy at 500 ns and ours at 1000 ns prints 50%.
        if (r.memcpy > 0) std::printf("%8.0f%%", 100.0 * r.memcpy / r.ours);
        std::printf("\n");
    }
    return 0;
}
