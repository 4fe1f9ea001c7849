/*
 * Owns a zero-initialised array of floats and reads the entry nearest a position, wrapping modulo
 * the count.
 */
#include "Velto/dsp/CCircularTable.h"

#include <cmath>
#include <stdexcept>

CCircularTable::CCircularTable(int nEntries) : m_nEntries(nEntries), m_prgValues(nullptr), m_fLastPosition(0.0f)
{
    if (nEntries < 1)
        throw std::invalid_argument("circular table: needs at least one entry");
    m_prgValues = new float[nEntries]();
}

CCircularTable::~CCircularTable()
{
    delete[] m_prgValues;
}

float CCircularTable::ReadNearest(float fPosition)
{
    m_fLastPosition = fPosition;
    long long nIndex = 1;
    if (std::isfinite(fPosition))
    {
        // Wrap the truncated position in double first: a float beyond the
        // range of int cannot be converted directly.
        const double dTruncated = std::trunc(static_cast<double>(fPosition));
        // With 5 entries, position 7.6 truncates to 7, wraps to 2 and rounds up to 3; position 4.5
        // gives 4, then 5, which the modulo below brings back to 0.
        nIndex = static_cast<long long>(std::fmod(dTruncated, static_cast<double>(m_nEntries)));
        if (static_cast<double>(fPosition) - dTruncated >= 0.5)
            ++nIndex;
    }
    nIndex %= m_nEntries;
    if (nIndex < 0)
        nIndex += m_nEntries;
    return m_prgValues[nIndex];
}

void CCircularTable::Set(int i, float fValue)
{
    if (i >= 0 && i < m_nEntries)
        m_prgValues[i] = fValue;
}
