#include "kab/module/CModule_State.h"

#include <new>

#include "kab/flow/CAudioStream.h"

CModule_State::CModule_State() : m_prgpOut{}, m_fValues{}
{
    m_cOutputs = so_count;
}

CModule_State::~CModule_State() = default;

bool CModule_State::Init()
{
    for (int i = 0; i < so_count; ++i)
        m_OutputPorts.BindOutput(i, &m_prgpOut[i]);
    return true;
}

// Read in every sub-block, so a change set between engine passes shows from
// the next pass on. Every output is static, never zero: a stopped transport
// is a value like any other.
bool CModule_State::Prepare()
{
    const Transport& transport = m_pStream->GetTransport();
    m_fValues[so_tempo] = transport.fTempo;
    m_fValues[so_sixteenthMilliseconds] = 1000.0f / (transport.fTempo / 15.0f);
    m_fValues[so_playing] = transport.bPlaying ? 1.0f : 0.0f;
    m_fValues[so_recording] = transport.bRecording ? 1.0f : 0.0f;
    m_fValues[so_sampleRate] = m_pStream->GetSampleRate();
    for (int i = 0; i < so_count; ++i)
        m_OutputPorts.SetStatic(i);
    return true;
}

void CModule_State::Process(int cCount)
{
    for (int i = 0; i < so_count; ++i)
        m_OutputPorts.FillStatic(i, cCount, m_fValues[i]);
}

CModule* CreateModule_State()
{
    return new (std::nothrow) CModule_State;
}
