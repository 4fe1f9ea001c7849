#pragma once

// The engine's allocation calls for buffers and records. The source file and
// line name the caller; this build does not use them.
void* TrackedMalloc(int cbSize, const char* szSourceFile, int iLine);
void TrackedFree(void* pBlock);
