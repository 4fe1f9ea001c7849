/*
 * Test doubles for the product layer. They share one parameter set of gain, mode, time and mix,
 * plus two internal parameters on request, and a describer that names mode values. CTestHost
 * records each parameter change, host notification and program rename, and can serve as its own
 * program upgrader. CTestProcess records changes and posts each gain change to the audio stream as
 * a linear-gain event.
 */
#include "TestProduct.h"

#include "kab/flow/CEventBuilder.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/qel_types.h"

#include <cstring>

// The && chain stops at the first failed call and returns false. Gain's default 60/72 is where 0
// dB sits in -60..12: (0 + 60) / 72. Mix gets a display range but no process range. The internal
// key (size 4, defaulting to the int 7) and tag (size 6, no default) are only defined when
// bWithInternal is set.
bool DefineTestParameters(CParameterManager& parameters, bool bWithInternal)
{
    const int32_t iKeyDefault = 7;
    return parameters.Initialise(kcTestExposed, bWithInternal ? kcTestInternal : 0)
        && parameters.SetParameterName(tp_gain, "Gain")
        && parameters.SetParameterProcess(tp_gain, st_linear, -60.0f, 12.0f)
        && parameters.SetParameterDisplay(tp_gain, st_linear, -60.0f, 12.0f, 2, "dB")
        && parameters.SetDefaultValue(tp_gain, 60.0f / 72.0f)
        && parameters.SetParameterName(tp_mode, "Mode")
        && parameters.SetParameterProcess(tp_mode, st_enum, 0.0f, 2.0f)
        && parameters.SetParameterDisplay(tp_mode, st_enum, 0.0f, 2.0f, 0, nullptr)
        && parameters.SetParameterName(tp_time, "Time")
        && parameters.SetParameterProcess(tp_time, st_cuberoot, 0.0f, 1000.0f)
        && parameters.SetParameterDisplay(tp_time, st_cuberoot, 0.0f, 1000.0f, 0, "ms")
        && parameters.SetDefaultValue(tp_time, 0.125f)
        && parameters.SetParameterName(tp_mix, "Mix")
        && parameters.SetParameterDisplay(tp_mix, st_squared, 0.0f, 100.0f, 1, "%")
        && parameters.SetDefaultValue(tp_mix, 1.0f)
        && (!bWithInternal
            || (parameters.SetParameterName(tp_key, "Key")
                && parameters.SetInternalParameterSize(tp_key, 4, &iKeyDefault, 4)
                && parameters.SetParameterName(tp_tag, "Tag")
                && parameters.SetInternalParameterSize(tp_tag, 6, nullptr, 0)));
}

// Only mode values 0..2 get a name. Any other index or value leaves szText as the caller passed
// it.
void DescribeTestValue(int iIndex, int iValue, char szText[16])
{
    static const char* const krgModes[] = {"Chromatic", "Recursive", "Diatonic"};
    if (iIndex == tp_mode && iValue >= 0 && iValue < 3)
        SafeStringCopy(szText, krgModes[iValue], 16);
}

CTestHost::CTestHost(int cPrograms, bool bWithInternal, bool bWithUpgrader)
{
    DefineTestParameters(m_Parameters, bWithInternal);
    // The host is its own upgrader only when bWithUpgrader is set; otherwise the store gets none.
    InitialiseStore(cPrograms, bWithUpgrader ? this : nullptr);
}

void CTestHost::ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float fNormalised)
{
    m_vChanges.push_back({iSampleOffset, iIndex, fPlain, fNormalised});
    // Each change also marks the current program as modified.
    m_Programs.SetModified();
}

void CTestHost::DescribeValue(int iIndex, int iValue, char szText[16])
{
    DescribeTestValue(iIndex, iValue, szText);
}

void CTestHost::SetParameterNotifyingHost(int iIndex, float fValue)
{
    // Records the index after the base class has handled the change.
    CCoreWiring::SetParameterNotifyingHost(iIndex, fValue);
    m_vHostNotified.push_back(iIndex);
}

bool CTestHost::ProgramNameChanged(const char* szName)
{
    m_vNames.push_back(szName);
    return true;
}

bool CTestHost::UpgradeProgram(juce::XmlElement* pProgram, int iFrom, int iTo)
{
    // Refuses a null program, a version that does not increase, or any call while m_bAcceptUpgrade
    // is false. Otherwise it only stamps the target version.
    if (pProgram == nullptr || iFrom >= iTo || !m_bAcceptUpgrade)
        return false;
    pProgram->setAttribute("Version", iTo);
    return true;
}

std::vector<float> ExposedValues(CParameterManager& parameters)
{
    std::vector<float> vValues;
    for (int i = 0; i < parameters.GetExposedParameterCount(); ++i)
        vValues.push_back(parameters.GetNormalisedValue(i));
    return vValues;
}

CTestProcess::CTestProcess()
{
    m_cInputChannels = 2;
    m_cOutputChannels = 2;
    m_cProgramSlots = 4;
    m_nTimingGranularity = 16;
}

bool CTestProcess::DefineParameters()
{
    // s_bWithInternal is static and read here, so a test must set it before parameters are
    // defined.
    return m_pParameterManager != nullptr && DefineTestParameters(*m_pParameterManager, s_bWithInternal);
}

bool CTestProcess::s_bWithInternal = false;

bool CTestProcess::DefineChannels()
{
    return m_pInputManager != nullptr && m_pOutputManager != nullptr && m_pInputManager->AddChannel("1", true)
        && m_pInputManager->AddChannel("2", true) && m_pOutputManager->AddChannel("1", true)
        && m_pOutputManager->AddChannel("2", true);
}

void CTestProcess::ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue)
{
    m_vChanges.push_back({iSampleOffset, iIndex, fPlainValue, 0.0f});
    // Only gain reaches audio. Its plain dB value becomes a linear gain, sent to kiGainKey at the
    // change's sample offset, and whether it was posted is kept for tests to check.
    if (iIndex != tp_gain)
        return;
    CEventBuilder batch;
    batch.SetStream(m_pAudioStream);
    batch.SetTarget(4, kiGainKey);
    batch.SetDelta(iSampleOffset);
    m_bLastBatchPosted = batch.SetValue(DecibelsToGain(fPlainValue));
}

void CTestProcess::DescribeValue(int iIndex, int iValue, char szText[16])
{
    DescribeTestValue(iIndex, iValue, szText);
}
