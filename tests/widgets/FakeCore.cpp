/*
 * Stands in for the plug-in core behind a widget's interfaces: each editor-facing call is written
 * as one text line into a mutex-guarded log, and queries are answered from the public scripted
 * maps, with a fixed default when a key is absent. Values sent to the host are also kept in a
 * second list, and when m_pEchoTo is set they are stored and reported back so bound widgets see
 * them. Results modules keep a read flag that GetResults reports and then sets.
 */
#include "FakeCore.h"

#include "qel/guievent/CGuiEventListener.h"

#include <cstdio>
#include <cstring>

void FakeCore::Attach(CQELWidget& widget)
{
    // The same object fills all seven interface slots, so every call a widget makes lands in this
    // one log.
    widget.SetInterfaces(this, this, this, this, this, this, this);
}

// Returns a copy taken under the lock, so a test can compare it while widgets keep recording.
std::vector<std::string> FakeCore::Calls() const
{
    const std::lock_guard<std::mutex> lock(m_CallsLock);
    return m_vCalls;
}

void FakeCore::ClearCalls()
{
    const std::lock_guard<std::mutex> lock(m_CallsLock);
    // Both logs are cleared together so Calls() and SentValues() stay in step.
    m_vCalls.clear();
    m_vSent.clear();
}

std::vector<float> FakeCore::SentValues() const
{
    const std::lock_guard<std::mutex> lock(m_CallsLock);
    return m_vSent;
}

void FakeCore::Record(std::string call)
{
    const std::lock_guard<std::mutex> lock(m_CallsLock);
    m_vCalls.push_back(std::move(call));
}

float FakeCore::GetParameterValue(int iIndex)
{
    const auto found = m_Values.find(iIndex);
    return found != m_Values.end() ? found->second : 0.0f;
}

void FakeCore::SetParameterNotifyingHost(int iIndex, float fValue)
{
    char szCall[64];
    // %.9g prints enough digits to tell any two floats apart, so 0.5 becomes "Set 3 0.5" and
    // nearby values never print alike.
    std::snprintf(szCall, sizeof(szCall), "Set %d %.9g", iIndex, static_cast<double>(fValue));
    Record(szCall);
    {
        const std::lock_guard<std::mutex> lock(m_CallsLock);
        m_vSent.push_back(fValue);
    }
    // Only with an echo target is the value stored, so a later GetParameterValue returns it, and
    // only then passed to ParameterChanged.
    if (m_pEchoTo != nullptr)
    {
        m_Values[iIndex] = fValue;
        m_pEchoTo->ParameterChanged(iIndex, fValue);
    }
}

void FakeCore::BeginParameterChangeGesture(int iIndex)
{
    Record("Begin " + std::to_string(iIndex));
}

void FakeCore::EndParameterChangeGesture(int iIndex)
{
    Record("End " + std::to_string(iIndex));
}

bool FakeCore::HandleCommand(int iCommand, int iArgument)
{
    Record("Command " + std::to_string(iCommand) + " " + std::to_string(iArgument));
    return true;
}

void FakeCore::SetMidiLearnTarget(int iParameter)
{
    Record("Target " + std::to_string(iParameter));
}

int FakeCore::GetParameterController(int iParameter)
{
    const auto found = m_Controllers.find(iParameter);
    return found != m_Controllers.end() ? found->second : -1;
}

void FakeCore::GetParameterText(int iIndex, char szText[16])
{
    const auto found = m_Texts.find(iIndex);
    // An unknown index yields an empty string; longer scripted text is cut to 15 characters plus
    // the terminator.
    std::snprintf(szText, 16, "%s", found != m_Texts.end() ? found->second.c_str() : "");
}

float FakeCore::GetParameterDefault(int iIndex)
{
    const auto found = m_Defaults.find(iIndex);
    return found != m_Defaults.end() ? found->second : 0.0f;
}

int FakeCore::GetValueCount(int iIndex)
{
    const auto found = m_Choices.find(iIndex);
    return found != m_Choices.end() ? static_cast<int>(found->second.size()) : 0;
}

void FakeCore::DescribeValue(int iIndex, int iValue, char szText[16])
{
    const auto found = m_Choices.find(iIndex);
    // An out-of-range value or unknown index leaves szText as the caller passed it.
    if (found != m_Choices.end() && iValue >= 0 && iValue < static_cast<int>(found->second.size()))
        std::snprintf(szText, 16, "%s", found->second[static_cast<size_t>(iValue)].c_str());
}

void FakeCore::DescribeDisplayValue(int iIndex, int iValue, char szText[16])
{
    // The display adjustment of this fake: a leading '>'.
    char szPlain[16] = {};
    DescribeValue(iIndex, iValue, szPlain);
    std::snprintf(szText, 16, ">%s", szPlain);
}

bool FakeCore::SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback)
{
    // The call is logged before the lookup, so a request for an unscripted module still appears in
    // Calls() while returning false.
    Record("ResultsCallback " + std::to_string(iChain) + " " + std::to_string(iKey) +
           (pCallback != nullptr ? " set" : " null"));
    const auto found = m_Results.find({iChain, iKey});
    if (found == m_Results.end())
        return false;
    found->second.pCallback = pCallback;
    return true;
}

bool FakeCore::GetResults(int iChain, int iKey, int cCount, float* pValues, bool, bool* pbAlreadyRead)
{
    const auto found = m_Results.find({iChain, iKey});
    if (found == m_Results.end())
        return false;
    auto& module = found->second;
    for (int i = 0; i < cCount; ++i)
        pValues[i] = i < static_cast<int>(module.values.size()) ? module.values[static_cast<size_t>(i)] : 0.0f;
    // The flag reported is the one from before this read, and the module is then marked read, so a
    // second read without a new block reports true.
    if (pbAlreadyRead != nullptr)
        *pbAlreadyRead = module.bAlreadyRead;
    module.bAlreadyRead = true;
    return true;
}
