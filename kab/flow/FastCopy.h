#pragma once

// Block copy and fill used for host channels and module buffers.
void FastCopy(void* pDestination, const void* pSource, int cbBytes);
void FastFill(float* pDestination, float fValue, int cCount);
// Copies samples with every NaN and infinity replaced by 0; finite samples
// (zeros and denormals included) keep their bits.
void CopyFinite(float* pDestination, const float* pSource, int cCount);
