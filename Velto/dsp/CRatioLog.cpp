#include "Velto/dsp/CRatioLog.h"

#include <cmath>

const CRatioLog& CRatioLog::Instance()
{
    static const CRatioLog instance;
    return instance;
}

CRatioLog::CRatioLog()
{
    for (int i = 0; i <= kcSteps; ++i)
    {
        int iExponent = 0;
        const double fMantissa = std::frexp(1.0 / (1.0 + static_cast<double>(i) / kcSteps), &iExponent);
        const double c = std::ldexp(std::nearbyint(std::ldexp(fMantissa, 14)), iExponent - 14);
        // The logarithm in extended precision, split into two doubles.
        const long double fLog = -std::log(static_cast<long double>(c));
        m_rgPoints[i].fReciprocal = c;
        m_rgPoints[i].fLogHigh = static_cast<double>(fLog);
        m_rgPoints[i].fLogLow = static_cast<double>(fLog - static_cast<long double>(m_rgPoints[i].fLogHigh));
    }
}
