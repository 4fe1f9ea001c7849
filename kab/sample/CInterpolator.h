#pragma once

// Reads a float buffer at a fractional position, either wrapping around its end
// (delay lines) or treating everything outside it as silence (sample playback).
// A buffer of length 0 reads 0.
class CInterpolator
{
public:
    virtual ~CInterpolator() = default;
    virtual float ReadWrapped(float fPosition) = 0;
    virtual float ReadZeroPadded(float fPosition) = 0;

    // The caller keeps the buffer alive.
    bool SetBuffer(int cLength, float* pBuffer);

protected:
    // Splits a position into its sample index and fraction; positions are at
    // least 0 and are held below 2^31.
    static void Split(float fPosition, long long& i, float& t);
    float SampleWrapped(long long k) const;
    float SampleZeroPadded(long long k) const;

    int m_cLength = 0;
    float* m_pBuffer = nullptr;
};

// Type 0 truncating, 1 linear, 2 cubic; null for any other type. The caller
// owns the result.
CInterpolator* CreateInterpolator(int iType);
