#pragma once

#include "app/store/app_database.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace kaliro::store::bench {

// CPU time used so far, by the calling thread (CLOCK_THREAD_CPUTIME_ID) or by every
// thread of the process (CLOCK_PROCESS_CPUTIME_ID): the work's own threads, the
// store's worker and any pool thread the work shares itself with.
inline double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
inline double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

// CPU time the store's worker thread has used so far: on a busy machine wall time
// also counts the waits for a core, this does not.
inline double workerCpuMs(AppDatabase& db)
{
    return db.run([](Connection&) { return threadCpuMs(); }).result();
}

using Clock = std::chrono::steady_clock;

template <typename F>
inline double timedMs(F&& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time and CPU time (the process's) of one run of `work`.
struct Spent {
    double wallMs = 0;
    double cpuMs = 0;
    Spent& operator+=(const Spent& o)
    {
        wallMs += o.wallMs;
        cpuMs += o.cpuMs;
        return *this;
    }
};

template <typename F>
inline Spent spentOn(F&& work)
{
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = timedMs(work);
    return {wall, cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

// Runs `a` and `b` once per iteration, taking turns which goes first: on a shared
// machine two blocks of time can meet different loads, a pair of runs a moment apart
// meets the same. `between` runs untimed after each (the cleanup an insert needs).
// `ratio` is a's wall time over b's, summed over the pairs; `cpu_ratio` the same for
// CPU time, which a machine loaded beyond its cores leaves unchanged.
template <typename A, typename B, typename Between>
void runPaired(benchmark::State& state, const std::string& aName, A&& a, const std::string& bName, B&& b, Between&& between)
{
    // One untimed pair first: the first run after the setup faults its memory in,
    // which on this virtual machine costs more than the run itself.
    a();
    between();
    b();
    between();
    Spent aSpent;
    Spent bSpent;
    bool aFirst = true;
    for (auto _ : state) {
        if (aFirst) {
            aSpent += spentOn(a);
            between();
            bSpent += spentOn(b);
            between();
        } else {
            bSpent += spentOn(b);
            between();
            aSpent += spentOn(a);
            between();
        }
        aFirst = !aFirst;
    }
    const double n = double(state.iterations());
    state.counters[aName + "_ms"] = aSpent.wallMs / n;
    state.counters[bName + "_ms"] = bSpent.wallMs / n;
    state.counters[aName + "_cpu_ms"] = aSpent.cpuMs / n;
    state.counters[bName + "_cpu_ms"] = bSpent.cpuMs / n;
    state.counters["ratio"] = aSpent.wallMs / bSpent.wallMs;
    state.counters["cpu_ratio"] = aSpent.cpuMs / bSpent.cpuMs;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace kaliro::store::bench
