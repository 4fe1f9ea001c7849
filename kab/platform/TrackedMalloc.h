#pragma once

// The engine's allocation calls for buffers and records. The source file and
// line name the caller; this build does not use them.
void* TrackedMalloc(int cbSize, const char* szSourceFile, int iLine);
// Memory pages straight from the system, for long buffers made while no audio
// runs (delay lines): they read as zeros, and the system zeroes each page when
// it is first touched, so asking for them costs the same whatever their size
// (a heap block may be reused memory that must be zeroed at once). Null when
// the system refuses. Freed with their size.
void* TrackedAllocatePages(int cbSize, const char* szSourceFile, int iLine);
// The same pages made resident at once, each zeroed by the system now rather
// than at its first touch: for memory made while no audio runs that the
// first blocks would otherwise touch page by page.
void* TrackedAllocateResidentPages(int cbSize, const char* szSourceFile, int iLine);
void TrackedFreePages(void* pPages, int cbSize);
void TrackedFree(void* pBlock);
