// Host parameters, programs and state chunks, and the route every parameter
// change takes: from the parameter manager to the process, the editor and the
// current program's modified mark.
#include "qel/plugin/CQELCore.h"

#include "qel/core/CoreIds.h"
#include "qel/guievent/qel_editorevents.h"
#include "qel/log/qel_messagebox.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const int kcbCacheLine = 64;
}

// One exposed parameter as JUCE's hosts and wrappers see it. Values, names,
// texts, ranges and steps all come from the parameter manager; setting a value
// is host automation at sample offset 0, which on the audio thread waits for
// no other thread. Its index is the one the processor gives it, the exposed
// parameters being added in index order. It holds only the core: with the
// allocator's header it takes 112 bytes rather than 128, and a program
// change, which tells every parameter, touches fewer lines.
class CQELCore::CHostParameter : public juce::AudioProcessorParameter
{
public:
    explicit CHostParameter(CQELCore& core) : m_Core(core) {}

    float getValue() const override { return Parameters().GetNormalisedValue(getParameterIndex()); }
    void setValue(float fValue) override
    {
        if (std::this_thread::get_id() == m_Core.m_AudioThread.load(std::memory_order_relaxed))
            Parameters().SetParameterValueWithoutWaiting(0, getParameterIndex(), fValue);
        else
            Parameters().SetParameterValue(0, getParameterIndex(), fValue);
    }
    float getDefaultValue() const override { return Parameters().GetDefaultValue(getParameterIndex()); }

    juce::String getName(int cchMaximum) const override
    {
        char szName[16] = {};
        Parameters().GetParameterName(getParameterIndex(), szName);
        return juce::String::fromUTF8(szName).substring(0, cchMaximum);
    }

    // Hosts show it after the value's text, which may carry it already.
    juce::String getLabel() const override
    {
        char szLabel[8] = {};
        Parameters().GetParameterLabel(getParameterIndex(), szLabel);
        return juce::String::fromUTF8(szLabel);
    }

    // Any value, the current one or another, as hosts and the editor show it.
    juce::String getText(float fValue, int cchMaximum) const override
    {
        char szText[16] = {};
        m_Core.WriteValueText(getParameterIndex(), fValue, szText);
        return juce::String::fromUTF8(szText).substring(0, cchMaximum);
    }

    // A text that names no value gives the current value, so nothing changes.
    float getValueForText(const juce::String& strText) const override
    {
        float fValue = getValue();
        m_Core.ReadParameterText(getParameterIndex(), strText.toRawUTF8(), &fValue);
        return fValue;
    }

    int getNumSteps() const override
    {
        const int cValues = Parameters().GetEnumValueCount(getParameterIndex());
        return cValues > 1 ? cValues : AudioProcessor::getDefaultNumParameterSteps();
    }

    bool isDiscrete() const override { return Parameters().GetEnumValueCount(getParameterIndex()) > 1; }

private:
    CParameterManager& Parameters() const { return m_Core.m_ParameterManager; }

    CQELCore& m_Core;
};

// All are made before the processor takes any, so that its own allocations do
// not come between them: a program change on the audio thread tells every
// parameter, and neighbours share cache lines.
void CQELCore::AddHostParameters()
{
    // The allocator's blocks: the size with an 8-byte header, in steps of 16.
    static_assert((sizeof(CHostParameter) + 8 + 15) / 16 * 16 == 112, "a host parameter takes 112 bytes");
    const int cExposed = m_ParameterManager.GetExposedParameterCount();
    std::vector<std::unique_ptr<CHostParameter>> vParameters;
    vParameters.reserve(static_cast<size_t>(cExposed));
    for (int i = 0; i < cExposed; ++i)
        vParameters.push_back(std::make_unique<CHostParameter>(*this));
    for (auto& pParameter : vParameters)
        addParameter(pParameter.release());
}

void CQELCore::SetParameterNotifyingHost(int iIndex, float fNormalisedValue)
{
    if (auto* pParameter = getParameters()[iIndex])
        pParameter->setValueNotifyingHost(fNormalisedValue);
}

// A program's values: the parameter manager's lock is taken once for all of
// them, and then the host hears each value in index order, at once or, during
// a program change, once the change is done.
void CQELCore::SetParametersNotifyingHost(const float* prgValues, int cValues)
{
    m_ParameterManager.SetParameterValues(0, prgValues, cValues);
    if (m_bHoldHostNotifications)
    {
        m_bHostNotificationsHeld = true;
        return;
    }
    TellHostOfParameterValues();
}

// Telling takes each parameter's own lock, whose locked instructions keep the
// next parameter's miss from starting early; on the audio thread the
// parameters are seldom in the cache, so all of them are asked for first.
void CQELCore::TellHostOfParameterValues()
{
    const auto& parameters = getParameters();
    for (auto* pParameter : parameters)
    {
        const char* pbParameter = reinterpret_cast<const char*>(pParameter);
        __builtin_prefetch(pbParameter, 1);
        __builtin_prefetch(pbParameter + kcbCacheLine, 1);
    }
    for (auto* pParameter : parameters)
        pParameter->sendValueChangedMessageToListeners(pParameter->getValue());
}

void CQELCore::BeginParameterChangeGesture(int iIndex)
{
    if (auto* pParameter = getParameters()[iIndex])
        pParameter->beginChangeGesture();
}

void CQELCore::EndParameterChangeGesture(int iIndex)
{
    if (auto* pParameter = getParameters()[iIndex])
        pParameter->endChangeGesture();
}

void CQELCore::ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue)
{
    m_Process.ParameterChanged(iSampleOffset, iIndex, fPlainValue);
    UseEditor([&](juce::AudioProcessorEditor* pEditor) {
        if (auto* pListener = dynamic_cast<IParameterChangeListener*>(pEditor))
            pListener->ParameterChanged(iSampleOffset, iIndex, fPlainValue, fNormalisedValue);
        MarkModifiedFromEditorChange(pEditor);
    });
}

// As ParameterChanged for each change, with the engine's events in one batch
// and the editor held once.
void CQELCore::ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges)
{
    m_Process.ParametersChanged(iSampleOffset, prgChanges, cChanges);
    UseEditor([&](juce::AudioProcessorEditor* pEditor) {
        auto* pListener = dynamic_cast<IParameterChangeListener*>(pEditor);
        for (int i = 0; i < cChanges; ++i)
        {
            const ChangedParameter& change = prgChanges[i];
            if (pListener != nullptr)
                pListener->ParameterChanged(iSampleOffset, change.iIndex, change.fPlainValue,
                                            change.fNormalisedValue);
            MarkModifiedFromEditorChange(pEditor);
        }
    });
}

// Call inside UseEditor with its editor. The first change after a program was
// stored or selected shows the program name's modified mark. A mark already
// set is left alone: setting it is a locked instruction, and a program's
// values come here once for each value that changed.
void CQELCore::MarkModifiedFromEditorChange(juce::AudioProcessorEditor* pEditor)
{
    if (m_ProgramManager.IsModified())
        return;
    m_ProgramManager.SetModified();
    PostEditorEvent(pEditor, get_redrawOnce, CoreIds::kiWidgetProgramName);
}

float CQELCore::GetParameterValue(int iIndex)
{
    return m_ParameterManager.GetParameterValue(iIndex);
}

bool CQELCore::GetInternalParameterValue(int iIndex, int cbData, void* pData)
{
    return m_ParameterManager.GetInternalParameterValue(iIndex, cbData, pData);
}

void CQELCore::InternalParameterChanged(int iIndex, int cbData, const void* pData, bool bNotifyGUI,
                                        bool bNotifyParameterManager)
{
    m_Process.InternalParameterChanged(0, iIndex, cbData, pData);
    if (bNotifyParameterManager)
        m_ParameterManager.SetInternalParameterValue(iIndex, cbData, pData);
    UseEditor([&](juce::AudioProcessorEditor* pEditor) {
        if (bNotifyGUI)
            if (auto* pListener = dynamic_cast<IInternalParameterChangeNotifier*>(pEditor))
                pListener->InternalParameterChanged(iIndex, cbData, pData, true, false);
        MarkModifiedFromEditorChange(pEditor);
    });
}

float CQELCore::getParameterMinimum(int iIndex)
{
    return m_ParameterManager.GetDisplayMinimum(iIndex);
}

float CQELCore::getParameterMaximum(int iIndex)
{
    return m_ParameterManager.GetDisplayMaximum(iIndex);
}

float CQELCore::getParameterDefaultDisplayValue(int iIndex)
{
    return m_ParameterManager.GetDefaultDisplayValue(iIndex);
}

juce::String CQELCore::getParameterUnitLabel(int iIndex)
{
    char szUnit[8] = {};
    m_ParameterManager.GetParameterUnit(iIndex, szUnit);
    return juce::String::fromUTF8(szUnit);
}

void CQELCore::getParameterCurveName(int iIndex, char szName[32])
{
    m_ParameterManager.GetParameterCurveName(iIndex, szName);
}

juce::String CQELCore::getParameterValueText(int iIndex, int iValue)
{
    char szText[16] = {};
    DescribeValue(iIndex, iValue, szText);
    m_Process.AdjustValueText(iIndex, szText);
    return juce::String::fromUTF8(szText);
}

void CQELCore::WriteValueText(int iIndex, float fValue, char szText[16])
{
    m_ParameterManager.GetValueText(iIndex, fValue, szText);
    m_Process.AdjustValueText(iIndex, szText);
}

// Every text a value shows reads back to it: the manager's texts, and the
// ends of the range as the process names them, to hosts or in the editor.
bool CQELCore::ReadParameterText(int iIndex, const char* szText, float* pfValue)
{
    if (szText == nullptr || pfValue == nullptr)
        return false;
    if (m_ParameterManager.ReadValueText(iIndex, szText, pfValue))
        return true;
    const juce::String strTrimmed = juce::String::fromUTF8(szText).trim();
    for (const float fEnd : {0.0f, 1.0f})
    {
        char szShown[16] = {};
        WriteValueText(iIndex, fEnd, szShown);
        char szDisplayed[16] = {};
        SafeStringCopy(szDisplayed, szShown, 16);
        m_Process.AdjustDisplayText(iIndex, szDisplayed);
        if (szShown[0] != '\0'
            && (strTrimmed.equalsIgnoreCase(juce::String::fromUTF8(szShown))
                || strTrimmed.equalsIgnoreCase(juce::String::fromUTF8(szDisplayed))))
        {
            *pfValue = fEnd;
            return true;
        }
    }
    return false;
}

float CQELCore::getParameterDisplayValue(int iIndex)
{
    return m_ParameterManager.GetDisplayValue(iIndex);
}

void CQELCore::setParameterDisplayValue(int iIndex, float fValue)
{
    m_ParameterManager.SetDisplayValue(0, iIndex, fValue);
}

int CQELCore::getNumPrograms()
{
    // JUCE's hosts expect at least one program.
    return juce::jmax(1, GetProgramCount());
}

int CQELCore::getCurrentProgram()
{
    return m_ProgramManager.GetCurrentProgram();
}

void CQELCore::setCurrentProgram(int iIndex)
{
    const CHostCallScope hostCall;
    m_ProgramManager.Lock();
    bool bSelected = false;
    bool bTellHost = false;
    {
        // The store stays locked until the change is committed, so that the
        // engine takes programs in the order the store selected them.
        const CProgramChange change(*this, bTellHost);
        bSelected = m_ProgramManager.SelectProgram(iIndex) && m_ProgramManager.ApplyCurrentProgram(true);
        if (bSelected)
            NotifyProgramChanged();
    }
    if (bTellHost)
        TellHostOfParameterValues();
    m_ProgramManager.Unlock();
    if (bSelected)
    {
        m_AudioStream.RequestJump();
        return;
    }
    m_PendingMessage.Post(CoreIds::kiMessageProgramNotLoaded);
    ReportPending();
}

const juce::String CQELCore::getProgramName(int iIndex)
{
    char szName[24] = {};
    m_ProgramManager.GetProgramName(iIndex, szName);
    return juce::String::fromUTF8(szName);
}

void CQELCore::changeProgramName(int iIndex, const juce::String& strName)
{
    m_ProgramManager.Lock();
    m_ProgramManager.SetProgramName(iIndex, strName.toRawUTF8());
    m_ProgramManager.Unlock();
}

void CQELCore::getStateInformation(juce::MemoryBlock& destination)
{
    GetBankState(destination);
}

void CQELCore::getCurrentProgramStateInformation(juce::MemoryBlock& destination)
{
    GetProgramState(destination);
}

void CQELCore::setStateInformation(const void* pData, int cbData)
{
    const CHostCallScope hostCall;
    SetBankState(pData, cbData);
    NotifyProgramChanged();
}

void CQELCore::setCurrentProgramStateInformation(const void* pData, int cbData)
{
    const CHostCallScope hostCall;
    SetProgramState(pData, cbData);
    NotifyProgramChanged();
}

bool CQELCore::GetBankState(juce::MemoryBlock& destination)
{
    m_ProgramManager.Lock();
    int cbData = 0;
    void* pData = nullptr;
    const bool bResult = m_ProgramManager.StoreCurrentProgram(true) && m_ProgramManager.GetBankData(&cbData, &pData);
    m_ProgramManager.Unlock();
    if (bResult)
        destination.replaceAll(pData, static_cast<size_t>(cbData));
    std::free(pData);
    return bResult;
}

bool CQELCore::GetProgramState(juce::MemoryBlock& destination)
{
    m_ProgramManager.Lock();
    int cbData = 0;
    void* pData = nullptr;
    const bool bResult = m_ProgramManager.GetProgramData(&cbData, &pData);
    m_ProgramManager.Unlock();
    if (bResult)
        destination.replaceAll(pData, static_cast<size_t>(cbData));
    std::free(pData);
    return bResult;
}

template <typename FLoad>
bool CQELCore::LoadWhileSuspended(FLoad load)
{
    suspendProcessing(true);
    m_ProgramManager.Lock();
    const bool bResult = load();
    m_ProgramManager.Unlock();
    suspendProcessing(false);
    if (!bResult)
    {
        m_PendingMessage.Post(CoreIds::kiMessageProgramNotLoaded);
        ReportPending();
    }
    return bResult;
}

bool CQELCore::SetBankState(const void* pData, int cbData)
{
    return LoadWhileSuspended([&] { return m_ProgramManager.LoadBank(cbData, pData); });
}

// A program chunk that cannot be applied leaves the current program as it
// was: its blob is copied first and put back and applied again on failure.
bool CQELCore::SetProgramState(const void* pData, int cbData)
{
    return LoadWhileSuspended([&] {
        int cbOld = 0;
        const void* pOld = nullptr;
        if (!m_ProgramManager.GetCurrentProgramData(&cbOld, &pOld) || pOld == nullptr)
            return false;
        const juce::MemoryBlock copy(pOld, static_cast<size_t>(cbOld));
        const bool bApplied =
            m_ProgramManager.SetCurrentProgramData(cbData, pData) && m_ProgramManager.ApplyCurrentProgram(true);
        if (!bApplied)
        {
            m_ProgramManager.SetCurrentProgramData(static_cast<int>(copy.getSize()), copy.getData());
            m_ProgramManager.ApplyCurrentProgram(true);
        }
        m_AudioStream.RequestJump();
        return bApplied;
    });
}

void CQELCore::NotifyProgramChanged()
{
    UseEditor([this](juce::AudioProcessorEditor* pEditor) { m_Process.ProgramChanged(pEditor); });
}

CQELCore::CProgramChange::CHeldParameters::CHeldParameters(CParameterManager& parameters) : m_Parameters(parameters)
{
    m_Parameters.Lock();
}

CQELCore::CProgramChange::CHeldParameters::~CHeldParameters()
{
    m_Parameters.Unlock();
}

CQELCore::CProgramChange::CProgramChange(CQELCore& core, bool& bTellHost)
    : m_Core(core), m_bTellHost(bTellHost), m_HeldParameters(core.m_ParameterManager), m_Group(core.m_AudioStream)
{
    m_Core.m_bHoldHostNotifications = true;
}

CQELCore::CProgramChange::~CProgramChange()
{
    m_Core.m_bHoldHostNotifications = false;
    m_bTellHost = m_Core.m_bHostNotificationsHeld;
    m_Core.m_bHostNotificationsHeld = false;
}
