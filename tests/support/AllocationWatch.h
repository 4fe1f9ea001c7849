// The program's allocations, watched: AllocationWatch.cpp replaces the global
// allocation and free functions, so only a program that links it as an object
// of its own sees these, and it runs on its own. Allocations and frees are
// counted while counting is on; allocations fail (std::bad_alloc, or null
// from the nothrow forms) when asked to.
#pragma once

namespace AllocationWatch
{
// Counts the allocations of every thread until StopCounting, which returns
// their number.
void StartCounting();
int StopCounting();
// The memory given back through the replaced deletes, of every thread, in
// the last counting.
int CountedFrees();

// The next allocation, of any thread, fails. IsFailurePending is true until
// an allocation has taken the failure.
void FailNextAllocation();
bool IsFailurePending();

// Every allocation of the calling thread fails while this is on.
void SetThreadFailing(bool bFail);
} // namespace AllocationWatch

// The call's result, with every allocation of this thread failing during it.
template <typename Call>
auto WithFailingAllocations(Call call)
{
    AllocationWatch::SetThreadFailing(true);
    const auto result = call();
    AllocationWatch::SetThreadFailing(false);
    return result;
}
