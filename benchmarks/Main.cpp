// Times the library against the bare work that it cannot do without, and prints the ratios.

#include "Measurements.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Both names must be spelled exactly as the benchmarks were registered, since they serve as keys
// into the measured times. `target` is the highest quotient of work to against that still passes.
struct Ratio {
    const char* description;
    const char* work;
    const char* against;
    double target;
};

// A row whose names match no benchmark that ran is skipped without a message, so renaming a
// benchmark means renaming it here too. One benchmark may serve several rows, as "export/large"
// does on either side of the division.
constexpr Ratio kRatios[] = {
    {"load, one document / JsonCpp's parse", "load/one/large", "parse/large", 1.5},
    {"save, one document / JsonCpp's writer", "save/one/large", "write/large", 0.6},
    {"load, one document / a tenth of the objects", "load/one/large", "load/one/small", 15},
    {"save, one document / a tenth of the objects", "save/one/large", "save/one/small", 15},
    {"load, separate documents / a tenth of the objects", "load/separate/large", "load/separate/small", 15},
    {"save, separate documents / a tenth of the objects", "save/separate/large", "save/separate/small", 15},
    {"load of a small project beside a mapping file / without it", "load/small-project/beside-mapping",
     "load/small-project/alone", 2},
    {"save of a small project beside a mapping file / without it", "save/small-project/beside-mapping",
     "save/small-project/alone", 2},
    {"save in place of 6,000 changed loads, separate documents / syncing only files", "save/separate-in-place",
     "save/separate-in-place/files-synced", 1.5},
    {"save, one document / syncing only files", "save/one/large", "save/one/large/files-synced", 1.1},
    {"save in place of 10 objects right after 512 MB of another program's unsynced writes / alone",
     "save/ten-objects-in-place/beside-unsynced-writes", "save/ten-objects-in-place", 10},
    {"save in place of 10 changed objects / syncing from its own thread alone", "save/ten-changed-objects-in-place",
     "save/ten-changed-objects-in-place/own-thread", 1.1},
    {"save in place of 10 changed objects beside 100,000 other files / without the look at entries",
     "save/ten-changed-objects-in-place/beside-100,000-files",
     "save/ten-changed-objects-in-place/beside-100,000-files/without-look-at-entries", 1.2},
    {"save in place of 10 changed objects of 10,000 / without the look at entries",
     "save/ten-changed-objects-in-place/of-10,000-objects",
     "save/ten-changed-objects-in-place/of-10,000-objects/without-look-at-entries", 1.1},
    {"switch of 6,000 loads to one document / a save in place", "switch/separate-to-one", "save/separate-in-place",
     1.5},
    {"comparison / a tenth of the objects", "compare/large", "compare/small", 15},
    {"comparison of 10,000 objects / JsonCpp's parse of both", "compare/small", "parse-both/small", 10},
    {"export of 1,000 plates / the kernel's copy, move and write", "export/large", "kernel/large", 2.5},
    {"export / a tenth of the plates", "export/large", "export/small", 15},
    {"export of 1,000 plates / syncing only files", "export/large", "export/large/files-synced", 1.25},
    {"export again, unchanged / a first export", "export-again/unchanged/large", "export/large", 1.5},
    {"export again, changed / a first export", "export-again/changed/large", "export/large", 1.5},
};

// Boils the repetitions of each benchmark down to the fastest, which it both shows on the console
// and keeps for the table of ratios.
class FastestRuns : public benchmark::ConsoleReporter {
public:
    FastestRuns() : ConsoleReporter(OO_None) {}

    // Keyed by the name passed to `add`, which also sets the unit that makes these times
    // milliseconds.
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions, the library also reports aggregates such as mean and deviation. Those
        // are no runs, and a small deviation would pass for the fastest time.
        if (runs.front().run_type != Run::RT_Iteration) return;
        const Run& fastest = *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
            return a.GetAdjustedRealTime() < b.GetAdjustedRealTime();
        });
        // `function_name` is the bare registered name. The full run name also carries suffixes for
        // iterations and repetitions, and would match nothing in `kRatios`.
        milliseconds[fastest.run_name.function_name] = fastest.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns({fastest});
    }
};

// Both amounts share `unit`, so the ratio has none. 330 ms against 200 ms gives 1.65, which misses
// a target of 1.5, while exactly 1.5 meets it. The unrounded ratio is compared, so 1.504 is
// printed as 1.50 and still missed.
void printRow(const char* description, double work, double against, const char* unit, double target) {
    std::printf("| %s | %.0f %s | %.0f %s | %.2f | %g%s |\n", description, work, unit, against, unit, work / against,
                target, work / against > target ? ", missed" : "");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Comes before the benchmarks because the measured processes are forked from this one, and
    // memory it already held would count towards their peaks.
    const Benchmarks::PeakMemory memory = Benchmarks::measurePeakMemory();
    Benchmarks::addProjectBenchmarks();
    Benchmarks::addExportBenchmarks();
    FastestRuns runs;
    // The calls above only registered the work; it runs here, and `runs` is filled once this
    // returns.
    benchmark::RunSpecifiedBenchmarks(&runs);

    std::printf("\n| Work / against | Work | Against | Ratio | At most |\n|---|---|---|---|---|\n");
    printRow("peak memory of a load / of JsonCpp's parse", memory.load, memory.bareParse, "MB", 1.6);
    for (const Ratio& ratio : kRatios) {
        // A filter on the command line can leave out either side. Checking first also keeps
        // `operator[]` below from inserting a time of zero and dividing by it.
        if (!runs.milliseconds.contains(ratio.work) || !runs.milliseconds.contains(ratio.against)) continue;
        printRow(ratio.description, runs.milliseconds[ratio.work], runs.milliseconds[ratio.against], "ms",
                 ratio.target);
    }
}
