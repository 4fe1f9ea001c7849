/*
 * Runs the rig on generated stereo input in host-sized blocks, advancing the stream position
 * before each block, and loads bank XML by converting it to binary for the program store while
 * capturing the message it reports. The free functions measure ranges of a rendering, where a
 * negative end means the whole vector.
 */
#include "ProductRig.h"

#include "qel/state/BinaryXml.h"
#include "qel/state/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

Rendering CProductRig::Run(int cSamples, const std::function<float(int, int)>& fnInput, int cBlock)
{
    Rendering out;
    out.vLeft.resize(static_cast<size_t>(cSamples));
    out.vRight.resize(static_cast<size_t>(cSamples));
    std::vector<float> vInLeft(static_cast<size_t>(cBlock)), vInRight(static_cast<size_t>(cBlock));
    for (int iStart = 0; iStart < cSamples; iStart += cBlock)
    {
        // The last block may be shorter: 1000 samples in blocks of 256 ends with a block of 232,
        // and only that many input samples are filled.
        const int n = std::min(cBlock, cSamples - iStart);
        for (int i = 0; i < n; ++i)
        {
            vInLeft[i] = fnInput(0, iStart + i);
            vInRight[i] = fnInput(1, iStart + i);
        }
        float* rgpIn[2] = {vInLeft.data(), vInRight.data()};
        float* rgpOut[2] = {out.vLeft.data() + iStart, out.vRight.data() + iStart};
        // Sets the position from the samples already run as twice their seconds, so at 48000 Hz
        // after 24000 samples it is 1.0.
        m_Stream.SetPosition(static_cast<double>(m_iPosition) / m_fSampleRate * 2.0);
        // Output pointers are offset into the rendering, so each block is written in place.
        Process(rgpIn, rgpOut, n);
        m_iPosition += n;
    }
    return out;
}

bool CProductRig::LoadBankText(const char* szText, int cchText, std::string* pstrMessage)
{
    std::unique_ptr<juce::XmlElement> bank = XmlFromText(szText, static_cast<size_t>(cchText));
    bool bLoaded = false;
    if (bank != nullptr)
    {
        juce::MemoryBlock block;
        bLoaded = XmlToBinary(*bank, block) && m_Programs.LoadBank(static_cast<int>(block.getSize()), block.getData());
    }
    // The pending message is reported and captured whether or not the load succeeded, so a failed
    // parse still yields its text.
    testing::internal::CaptureStdout();
    m_Messages.Report(false);
    const std::string strMessage = testing::internal::GetCapturedStdout();
    if (pstrMessage != nullptr)
        *pstrMessage = strMessage;
    return bLoaded;
}

namespace
{
int End(const std::vector<float>& v, int iEnd)
{
    // A negative end selects the whole vector; any other end is clamped to its size. The start is
    // not clamped.
    return iEnd < 0 ? static_cast<int>(v.size()) : std::min(iEnd, static_cast<int>(v.size()));
}
}

float Peak(const std::vector<float>& v, int iBegin, int iEnd)
{
    float fPeak = 0.0f;
    for (int i = iBegin; i < End(v, iEnd); ++i)
        fPeak = std::max(fPeak, std::fabs(v[i]));
    return fPeak;
}

float Rms(const std::vector<float>& v, int iBegin, int iEnd)
{
    double dSum = 0.0;
    const int iStop = End(v, iEnd);
    for (int i = iBegin; i < iStop; ++i)
        dSum += static_cast<double>(v[i]) * v[i];
    // An empty range gives 0 rather than dividing by zero.
    return iStop > iBegin ? static_cast<float>(std::sqrt(dSum / (iStop - iBegin))) : 0.0f;
}

int PeakIndex(const std::vector<float>& v, int iBegin, int iEnd)
{
    // An empty range returns iBegin, and ties keep the earliest index.
    int iPeak = iBegin;
    for (int i = iBegin; i < End(v, iEnd); ++i)
        if (std::fabs(v[i]) > std::fabs(v[iPeak]))
            iPeak = i;
    return iPeak;
}

float DominantFrequency(const std::vector<float>& v, int iBegin, int iEnd, float fSampleRate, float fLowHz,
                        float fHighHz)
{
    // At 48000 Hz with 60 to 2000 Hz the lags run from 24 to 800 samples.
    const int iMinLag = static_cast<int>(fSampleRate / fHighHz);
    const int iMaxLag = static_cast<int>(fSampleRate / fLowHz);
    // Too short a range for the longest lag gives 0.
    const int cWindow = iEnd - iBegin - iMaxLag;
    if (cWindow <= 0)
        return 0.0f;
    auto correlation = [&](int iLag) {
        double dCross = 0.0, dA = 0.0, dB = 0.0;
        for (int i = iBegin; i < iBegin + cWindow; ++i)
        {
            dCross += static_cast<double>(v[i]) * v[i + iLag];
            dA += static_cast<double>(v[i]) * v[i];
            dB += static_cast<double>(v[i + iLag]) * v[i + iLag];
        }
        return dA > 0.0 && dB > 0.0 ? dCross / std::sqrt(dA * dB) : 0.0;
    };
    // The first lag whose correlation comes close to the best one: the period,
    // not a multiple of it.
    std::vector<double> vCorrelation(static_cast<size_t>(iMaxLag + 2), 0.0);
    double dBest = 0.0;
    // One lag beyond the maximum is computed so the last candidate has a right neighbour.
    for (int iLag = iMinLag; iLag <= iMaxLag + 1; ++iLag)
        dBest = std::max(dBest, vCorrelation[iLag] = correlation(iLag));
    for (int iLag = iMinLag + 1; iLag <= iMaxLag; ++iLag)
    {
        const double d = vCorrelation[iLag];
        if (d >= 0.9 * dBest && d >= vCorrelation[iLag - 1] && d >= vCorrelation[iLag + 1])
        {
            // Parabolic interpolation between the neighbouring lags.
            const double dLeft = vCorrelation[iLag - 1], dRight = vCorrelation[iLag + 1];
            const double dDenominator = dLeft - 2.0 * d + dRight;
            // The vertex offset between neighbours: left 0.8, peak 1.0, right 0.9 gives 0.167, so
            // lag 100 becomes 100.167, or about 479.2 Hz at 48000 Hz.
            const double dShift = dDenominator != 0.0 ? 0.5 * (dLeft - dRight) / dDenominator : 0.0;
            return static_cast<float>(fSampleRate / (iLag + dShift));
        }
    }
    // No local peak near the best correlation gives 0.
    return 0.0f;
}
