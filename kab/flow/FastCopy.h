#pragma once

// Block copy and fill used for host channels and module buffers.
void FastCopy(void* pDestination, const void* pSource, int cbBytes);
void FastFill(float* pDestination, float fValue, int cCount);
