/*
 * Tracks pitch: Process gathers input into a hop-sized collection, AnalyseCollection turns the
 * detector's first estimate into a note number when a hop fills, and every output sample carries
 * the note known at that point. BlockStart keeps the detector at the stream's sample rate, and
 * events change the detector's history or drop a partly gathered hop.
 */
#include "Velto/modules/CModule_PitchGuess.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Velto/modules/VeltoModuleTypes.h"
#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

CModule_PitchGuess::CModule_PitchGuess()
    : m_pIn(nullptr), m_pOut(nullptr), m_Detector(44100.0f, 1024, 1024, 14), m_rgCollection(), m_cCollected(0),
      m_fNote(0.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
    m_bWantsBlockStart = true;
}

bool CModule_PitchGuess::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PitchGuess::BlockStart()
{
    m_Detector.SetSampleRate(m_pStream->GetSampleRate());
    return true;
}

bool CModule_PitchGuess::Prepare()
{
    m_OutputPorts.SetDynamic(0);
    return true;
}

// The sample that completes a hop already carries the new note. The block
// goes in stretches up to the end of a hop, each collected at once.
void CModule_PitchGuess::Process(int cCount)
{
    int i = 0;
    while (i < cCount)
    {
        // Example: with 200 samples collected and a block of 128, the first stretch is 56 samples,
        // whose last one completes the hop; the remaining 72 start the next hop.
        const int n = std::min(cCount - i, kHop - m_cCollected);
        std::copy(m_pIn + i, m_pIn + i + n, m_rgCollection + m_cCollected);
        m_cCollected += n;
        if (m_cCollected == kHop)
        {
            std::fill(m_pOut + i, m_pOut + i + n - 1, m_fNote);
            AnalyseCollection();
            m_cCollected = 0;
            m_pOut[i + n - 1] = m_fNote;
        }
        else
            std::fill(m_pOut + i, m_pOut + i + n, m_fNote);
        i += n;
    }
    m_pIn += cCount;
    m_pOut += cCount;
}

void CModule_PitchGuess::AnalyseCollection()
{
    const PitchEstimateList list = m_Detector.Analyse(kHop, m_rgCollection);
    if (list.cEntries == 0)
        return;
    // An empty list keeps the previous note. Otherwise only the first estimate counts, and
    // dividing by ln 2 gives log2: 880 Hz is ratio 2, one octave, so note 12 + 69 = 81.
    const float fRatio = list.rgEntries[0].fHz / 440.0f;
    const double dOctaves = std::log(static_cast<double>(fRatio)) / static_cast<double>(0.6931472f);
    m_fNote = 12.0f * static_cast<float>(dOctaves) + 69.0f;
}

bool CModule_PitchGuess::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case ve_setTracking:
        // The event's value becomes the detector's new history setting.
        m_Detector.Reset(event.iValue);
        return true;
    case et_reset:
        // The window, the history and the note stay.
        m_cCollected = 0;
        return true;
    default:
        return false;
    }
}

CModule* CreateModule_PitchGuess()
{
    return new (std::nothrow) CModule_PitchGuess;
}
