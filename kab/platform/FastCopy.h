#pragma once

// Block copy and fill used for host channels and module buffers.
void FastCopy(void* pDestination, const void* pSource, int cbBytes);
void FastFill(float* pDestination, float fValue, int cCount);
// Copies samples with every NaN and infinity replaced by 0; finite samples
// (zeros and denormals included) keep their bits. Four samples at a time on
// vector lanes; CopyFinitePlain is its plain form, one sample at a time.
void CopyFinite(float* pDestination, const float* pSource, int cCount);
void CopyFinitePlain(float* pDestination, const float* pSource, int cCount);
