// A stand-in for the plug-in core: a JUCE processor with the core's editor
// interfaces that records every call in order, answers from scripted
// values, and echoes a parameter change back to the editor's bindings as the
// real core does.
#pragma once

#include "qel/core/ICommandHandler.h"
#include "qel/core/IGetParameterValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IKABStatus.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/widget/CQELWidget.h"
#include "support/NullProcessor.h"
#include "support/NullStateValues.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CGuiEventListener;
class IResultsFinishedCallback;

class FakeCore : public CNullProcessor<>,
                 public IGetParameterValue,
                 public IHostParameterChangeNotifier,
                 public IInternalParameterChangeNotifier,
                 public ICommandHandler,
                 public CNullStateValues,
                 public IParameterValueDescriber,
                 public IKABStatus
{
public:
    FakeCore() = default;

    // Hands this core's interfaces to a widget, as the editor does.
    void Attach(CQELWidget& widget);

    // The calls made so far, each as one line ("Set 3 0.5"), and forgetting them.
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // The values sent with SetParameterNotifyingHost, in order.
    std::vector<float> SentValues() const;

    // Scripted answers.
    std::map<int, float> m_Values;
    std::map<int, float> m_Defaults;
    std::map<int, int> m_Controllers;
    std::map<int, std::string> m_Texts;
    std::map<int, std::vector<std::string>> m_Choices;
    bool m_bMidiLearnActive = false;
    float m_fDSPLoad = 0.0f;
    int m_iVoiceUsage = 0;
    struct ResultsModule
    {
        std::vector<float> values;
        bool bAlreadyRead = false;
        IResultsFinishedCallback* pCallback = nullptr;
    };
    std::map<std::pair<int, int>, ResultsModule> m_Results;
    // When set, every value sent is stored and reported to these bindings.
    CGuiEventListener* m_pEchoTo = nullptr;

    // IGetParameterValue
    float GetParameterValue(int iIndex) override;
    bool GetInternalParameterValue(int, int, void*) override { return false; }
    // IHostParameterChangeNotifier
    void SetParameterNotifyingHost(int iIndex, float fValue) override;
    void BeginParameterChangeGesture(int iIndex) override;
    void EndParameterChangeGesture(int iIndex) override;
    // IInternalParameterChangeNotifier
    void InternalParameterChanged(int, int, const void*, bool, bool) override {}
    // ICommandHandler
    bool HandleCommand(int iCommand, int iArgument) override;
    // IGetStateValue
    bool IsMidiLearnActive() override { return m_bMidiLearnActive; }
    void SetMidiLearnTarget(int iParameter) override;
    int GetParameterController(int iParameter) override;
    void GetParameterText(int iIndex, char szText[16]) override;
    float GetParameterDefault(int iIndex) override;
    // IParameterValueDescriber
    int GetValueCount(int iIndex) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) override;
    // IKABStatus
    float GetDSPLoad() override { return m_fDSPLoad; }
    bool SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback) override;
    bool GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce, bool* pbAlreadyRead) override;
    int GetVoiceUsage() override { return m_iVoiceUsage; }

private:
    void Record(std::string call);

    mutable std::mutex m_CallsLock;
    std::vector<std::string> m_vCalls;
    std::vector<float> m_vSent;
};
