#include "kab/flow/CLoadMeter.h"
#include "kab/platform/CMicrosecondTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Starts the timer now and then, as passes would, until it counts cycles or
// the given time has passed (a few seconds allow a machine so loaded that
// it reads no clean pair for a while).
void UseUntilCalibrated(CMicrosecondTimer& timer, std::chrono::milliseconds limit)
{
    const Clock::time_point start = Clock::now();
    while (!timer.CountsCycles() && Clock::now() - start < limit)
    {
        timer.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// The timer's interval lies inside one steady-clock interval and holds
// another: its reading lies between the two, within the rate's error.
void ExpectAgreesWithSteadyClock(CMicrosecondTimer& timer)
{
    for (int iMilliseconds : {0, 2, 20})
    {
        const Clock::time_point outerStart = Clock::now();
        timer.Start();
        const Clock::time_point innerStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(iMilliseconds));
        const Clock::time_point innerEnd = Clock::now();
        const double dElapsed = timer.Elapsed();
        const Clock::time_point outerEnd = Clock::now();
        const double dInner = Microseconds(innerStart, innerEnd);
        const double dOuter = Microseconds(outerStart, outerEnd);
        EXPECT_GE(dElapsed, dInner * (1.0 - 1e-3) - 0.01) << iMilliseconds << " ms";
        EXPECT_LE(dElapsed, dOuter * (1.0 + 1e-3) + 0.01) << iMilliseconds << " ms";
    }
}
} // namespace

TEST(MicrosecondTimer, CountsCyclesAtTheSteadyClocksRateOnceCalibrated)
{
    if (!CMicrosecondTimer::HasInvariantCounter())
        GTEST_SKIP() << "no invariant time-stamp counter";
    CMicrosecondTimer timer;
    // Until the rate is known, the clock measures.
    timer.Start();
    EXPECT_FALSE(timer.CountsCycles());
    ExpectAgreesWithSteadyClock(timer);
    UseUntilCalibrated(timer, std::chrono::seconds(5));
    ASSERT_TRUE(timer.CountsCycles());
    ExpectAgreesWithSteadyClock(timer);
}

TEST(MicrosecondTimer, WithoutCyclesReadsTheSteadyClockThroughout)
{
    CMicrosecondTimer timer(false);
    // Past the span over which a counting timer learns its rate.
    UseUntilCalibrated(timer, std::chrono::milliseconds(200));
    EXPECT_FALSE(timer.CountsCycles());
    ExpectAgreesWithSteadyClock(timer);
}

// The meter keeps a running sum: its average must stay the plain mean of the
// last 24 loads, also after spikes far above the rest have left the ring.
TEST(LoadMeter, AverageIsThePlainMeanOfTheLast24Loads)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> small(0.0f, 200.0f);
    std::vector<float> vMicroseconds;
    for (int i = 0; i < 5000; ++i)
        vMicroseconds.push_back(small(random));
    // Spikes of 1e20 and 1e30 microseconds (a stalled pass) among loads under
    // 2 percent: a sum that kept their rounding would be wrong for ever.
    vMicroseconds[100] = 1e20f;
    vMicroseconds[1000] = 1e30f;
    vMicroseconds[1001] = 1e30f;
    vMicroseconds[2000] = 0.0f;

    // At 10 kHz and 100 samples a load is the microseconds over 100.
    CLoadMeter meter;
    for (size_t i = 0; i < vMicroseconds.size(); ++i)
    {
        meter.Start(10000.0f, 100);
        meter.AddMeasurement(vMicroseconds[i]);
        const size_t iFirst = i + 1 > CLoadMeter::kcRing ? i + 1 - CLoadMeter::kcRing : 0;
        double dSum = 0.0;
        for (size_t j = iFirst; j <= i; ++j)
            dSum += static_cast<double>(vMicroseconds[j]) / 100.0;
        const double dMean = dSum / static_cast<double>(i + 1 - iFirst);
        // Each load is rounded to float once (and the mean once): a few parts
        // in ten million of the mean.
        ASSERT_NEAR(meter.GetAverage(), dMean, dMean * 1e-6) << "pass " << i;
    }
}
