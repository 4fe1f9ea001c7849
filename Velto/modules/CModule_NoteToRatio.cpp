#include "Velto/modules/CModule_NoteToRatio.h"

#include <algorithm>
#include <new>

#include "Velto/modules/VeltoModuleTypes.h"
#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

CModule_NoteToRatio::CModule_NoteToRatio()
    : m_pIn(nullptr), m_pOut(nullptr), m_RatioTable(12), m_iCountdown(0), m_History(3)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
    Refresh();
    m_Glide.SetRate(0.05f);
}

bool CModule_NoteToRatio::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_NoteToRatio::Prepare()
{
    const float fRate = m_pStream->GetSampleRate();
    if (fRate > 0.0f)
        m_Glide.SetSampleRate(fRate);
    m_OutputPorts.SetDynamic(0);
    return true;
}

// Between two looks at the note a glide that holds its value gives that value
// on every sample, so such a stretch is filled at once; one that moves steps
// on to the next look (a step that holds leaves the value as it is).
void CModule_NoteToRatio::Process(int cCount)
{
    const float* pIn = m_pIn;
    float* pOut = m_pOut;
    for (int i = 0; i < cCount;)
    {
        if (m_iCountdown <= 0)
        {
            m_iCountdown = kCountdown;
            m_Glide.SetTarget(m_History.Filter(m_RatioTable.ReadNearest(pIn[i])));
            pOut[i++] = m_Glide.Next();
            continue;
        }
        const int n = cCount - i < m_iCountdown ? cCount - i : m_iCountdown;
        if (m_Glide.IsHolding())
            std::fill(pOut + i, pOut + i + n, m_Glide.GetValue());
        else
        {
            CGlideValue glide = m_Glide;
            for (int k = 0; k < n; ++k)
                pOut[i + k] = glide.Next();
            m_Glide = glide;
        }
        i += n;
        m_iCountdown -= n;
    }
    m_pIn += cCount;
    m_pOut += cCount;
}

// Interval index: 0..6 the octave down to the second down, 7 unison, 8..14 the
// second up to the octave up.
bool CModule_NoteToRatio::HandleEvent(const CEvent& event)
{
    const int v = event.iValue;
    switch (event.etType)
    {
    case ve_setKey:
        m_Scale.SetKey(v);
        Refresh();
        return true;
    case ve_setScale:
        m_Scale.SetScale(v);
        Refresh();
        return true;
    case ve_setInterval:
        if (v >= 0 && v <= 6)
            m_Scale.SetInterval(7 - v, true);
        else if (v == 7)
            m_Scale.SetInterval(0, false);
        else if (v >= 8 && v <= 14)
            m_Scale.SetInterval(v - 7, false);
        Refresh();
        return true;
    case ve_setTracking:
        m_History.Reset(v);
        m_Glide.SetRate(event.fValue);
        return true;
    default:
        return false;
    }
}

void CModule_NoteToRatio::Refresh()
{
    for (int p = 0; p < 12; ++p)
        m_RatioTable.Set(p, m_Scale.GetEntry(p).fRatio);
    m_Glide.SetTarget(m_RatioTable.ReadNearest(m_RatioTable.LastPosition()));
}

CModule* CreateModule_NoteToRatio()
{
    return new (std::nothrow) CModule_NoteToRatio;
}
