#pragma once

#include <cstdint>

// Measures elapsed time in microseconds on a steady clock.
class CMicrosecondTimer
{
public:
    void Start();
    // Microseconds since the last Start.
    float Elapsed() const;

private:
    static int64_t Now();

    int64_t m_nTicksPerSecond = 1000000;
    int64_t m_nStart = 0;
};
