// The program's allocations, watched: AllocationWatch.cpp replaces the global
// allocation and free functions and, through the linker, wraps the C ones
// (malloc and its kin) that the program's own code and static libraries call,
// so only a program that links it as an object of its own sees these, and it
// runs on its own. Allocations and frees of both kinds are counted while
// counting is on; the operator new forms fail (std::bad_alloc, or null from
// the nothrow forms) when asked to.
#pragma once

namespace AllocationWatch
{
// Counts the allocations of every thread until StopCounting, which returns
// their number.
void StartCounting();
int StopCounting();
// The memory given back through the replaced deletes and the wrapped free, of
// every thread, in the last counting.
int CountedFrees();

// The next operator new, of any thread, fails. IsFailurePending is true until
// an allocation has taken the failure.
void FailNextAllocation();
bool IsFailurePending();

// Every operator new of the calling thread fails while this is on.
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
