#include "kab/module/CModule_Wrap.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// x − q·m with q = x ÷ m truncated to a 32-bit integer, plus m when x and m
// have opposite signs, so an exact negative multiple gives m rather than 0.
// Values the integer cannot take are never converted: a non-finite input
// passes unchanged, a modulus of 0 gives 0, and a quotient beyond the integer
// range (or not a number) takes the exact remainder instead.
static float WrapValue(float x, float m)
{
    if (!std::isfinite(x))
        return x;
    if (m == 0.0f)
        return 0.0f;
    const float fQuotient = std::trunc(x / m);
    float fRemainder;
    if (fQuotient >= -2147483648.0f && fQuotient < 2147483648.0f)
        fRemainder = x - static_cast<float>(static_cast<int32_t>(fQuotient)) * m;
    else
        fRemainder = std::fmod(x, m);
    return x * m >= 0.0f ? fRemainder : fRemainder + m;
}

CModule_Wrap::CModule_Wrap() : m_pIn(nullptr), m_pOut(nullptr), m_fModulus(1.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_Wrap::~CModule_Wrap() = default;

bool CModule_Wrap::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_Wrap::Prepare()
{
    SetOutputFlags(m_OutputPorts, 0, m_InputPorts.IsZero(0), m_InputPorts.IsStatic(0),
                   m_InputPorts.IsDynamic(0));
    return true;
}

void CModule_Wrap::Process(int cCount)
{
    const float fModulus = m_fModulus;
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
    }
    else if (m_OutputPorts.IsStatic(0))
    {
        m_OutputPorts.FillStatic(0, cCount, WrapValue(*m_pIn, fModulus));
    }
    else
    {
        const float* pIn = m_pIn;
        WriteSamples(m_pOut, cCount, [=](int i) { return WrapValue(pIn[i], fModulus); });
    }
    m_pIn += cCount;
}

// A wrapped value stays within the modulus, so nothing is added against
// denormals.
void CModule_Wrap::Tick()
{
    *m_pOut++ = WrapValue(*m_pIn++, m_fModulus);
}

bool CModule_Wrap::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fModulus = event.fValue;
    return true;
}

CModule* CreateModule_Wrap()
{
    return new (std::nothrow) CModule_Wrap;
}
