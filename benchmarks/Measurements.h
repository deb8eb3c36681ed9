#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <cstdlib>
#include <iostream>
#include <string>

namespace Benchmarks {

/// How often each piece of work is timed. The fastest run counts: the others differ from it only by disturbance.
inline constexpr int kRepetitions = 5;

template <class Function>
void add(const std::string& name, Function function) {
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

/// Times `work`, which is not to pay for tidying the heap after the preparations, nor gain from the pages they left.
template <class Work>
void measure(benchmark::State& state, Work work) {
    malloc_trim(0);
    for ([[maybe_unused]] auto run : state) work();
}

/// Whether the calls that wait for the disk do so only for files, and not for folders nor a whole file system.
extern bool syncsOnlyFiles;

/// Times `work` as `measure` does, syncing only files while it runs.
template <class Work>
void measureSyncingOnlyFiles(benchmark::State& state, Work work) {
    syncsOnlyFiles = true;
    measure(state, work);
    syncsOnlyFiles = false;
}

/// Whether no thread can be started, as though the process were allowed no more.
extern bool startsNoThreads;

/// Times `work` as `measure` does, in a process that can start no thread while it runs.
template <class Work>
void measureWithoutThreads(benchmark::State& state, Work work) {
    startsNoThreads = true;
    measure(state, work);
    startsNoThreads = false;
}

/// Whether a save or a load only lists its folder, and looks at none of its entries to tell whether someone else has
/// saved there, as before it told that.
extern bool looksAtNoEntry;

/// The time of work that failed would mean nothing.
inline void require(bool succeeded, const char* what) {
    if (succeeded) return;
    std::cerr << what << " failed\n";
    std::abort();
}

struct PeakMemory {
    double load = 0;
    double bareParse = 0;
};

/// In megabytes, each in a process of its own. Call it while this process is still small.
PeakMemory measurePeakMemory();

void addProjectBenchmarks();
void addExportBenchmarks();

}  // namespace Benchmarks
