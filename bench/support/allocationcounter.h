#pragma once

#include <benchmark/benchmark.h>

// Counts the allocations a benchmark program makes through operator new. Linking this library
// replaces the program's global operator new and delete with counting ones.
namespace AllocationCounter {

// Allocations since the program started.
long count();

} // namespace AllocationCounter

// Counts the allocations of a benchmark's measured loop, reports them as the counter
// "allocations" and fails the benchmark on any.
class NoAllocations
{
public:
    explicit NoAllocations(benchmark::State &state) : m_state(state), m_start(AllocationCounter::count()) {}
    ~NoAllocations()
    {
        const long count = AllocationCounter::count() - m_start;
        m_state.counters["allocations"] = double(count);
        if (count != 0)
            m_state.SkipWithError("the per-value path allocated");
    }

    NoAllocations(const NoAllocations &) = delete;
    NoAllocations &operator=(const NoAllocations &) = delete;

private:
    benchmark::State &m_state;
    long m_start;
};
