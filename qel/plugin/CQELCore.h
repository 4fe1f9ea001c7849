// The plug-in core: the one object a host adapter sees. It owns the audio
// engine, the product's process and every framework manager, turns host
// blocks, MIDI, parameters, programs and state chunks into calls of them, and
// gives the editor and the standalone window their view of the plug-in
// through the framework's interfaces. Compiled once per product: it holds the
// product's CQELProcess by value and creates the product's CQELEditor.
#pragma once

#include "CQELProcess.h"

#include "kab/flow/CAudioStreamHandle.h"
#include "kab/flow/CEventGroup.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/CQELAudioProcessor.h"
#include "qel/core/ICommandHandler.h"
#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IKABStatus.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IParameterTextReader.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/core/IProgramUpgrader.h"
#include "qel/core/IStateChangeNotifier.h"
#include "qel/log/CPendingMessage.h"
#include "qel/plugin/qel_preferences.h"
#include "qel/state/CMidiControlManager.h"
#include "qel/state/CParameterManager.h"
#include "qel/state/CProgramManager.h"
#include "qel/stream/CStreamSink.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Whether popup dialogs run modally; one for the whole program.
extern bool g_bModalPopupDialogs;

// Makes a new core; the caller owns it. A core whose construction failed is
// returned all the same: it processes silence and changes nothing.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

class CQELCore : public CQELAudioProcessor,
                 public IParameterChangeListener,
                 public IHostParameterChangeNotifier,
                 public IGetParameterValue,
                 public IInternalParameterChangeNotifier,
                 public ICommandHandler,
                 public IStateChangeNotifier,
                 public IGetStateValue,
                 public IKABStatus,
                 public IParameterValueDescriber,
                 public IParameterTextReader,
                 public IProgramUpgrader
{
public:
    CQELCore();
    ~CQELCore() override;

    // Lifecycle and identity.
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    double getTailLengthSeconds() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    const juce::String getInputChannelName(int iIndex) const override;
    const juce::String getOutputChannelName(int iIndex) const override;
    bool isInputChannelStereoPair(int iIndex) const override;
    bool isOutputChannelStereoPair(int iIndex) const override;

    // Block processing.
    void prepareToPlay(double dSampleRate, int cMaximumBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Host programs and state chunks.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int iIndex) override;
    const juce::String getProgramName(int iIndex) override;
    void changeProgramName(int iIndex, const juce::String& strName) override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* pData, int cbData) override;
    void setCurrentProgramStateInformation(const void* pData, int cbData) override;

    // Parameters in display units.
    float getParameterMinimum(int iIndex) override;
    float getParameterMaximum(int iIndex) override;
    float getParameterDefaultDisplayValue(int iIndex) override;
    juce::String getParameterUnitLabel(int iIndex) override;
    void getParameterCurveName(int iIndex, char szName[32]) override;
    juce::String getParameterValueText(int iIndex, int iValue) override;
    float getParameterDisplayValue(int iIndex) override;
    void setParameterDisplayValue(int iIndex, float fValue) override;

    // IHostParameterChangeNotifier
    void SetParameterNotifyingHost(int iIndex, float fNormalisedValue) override;
    void SetParametersNotifyingHost(const float* prgValues, int cValues) override;
    void BeginParameterChangeGesture(int iIndex) override;
    void EndParameterChangeGesture(int iIndex) override;
    // IParameterChangeListener
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) override;
    void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges) override;
    // IGetParameterValue
    float GetParameterValue(int iIndex) override;
    bool GetInternalParameterValue(int iIndex, int cbData, void* pData) override;
    // IInternalParameterChangeNotifier
    void InternalParameterChanged(int iIndex, int cbData, const void* pData, bool bNotifyGUI,
                                  bool bNotifyParameterManager) override;
    // ICommandHandler
    bool HandleCommand(int iCommandId, int iArgument) override;
    // IStateChangeNotifier
    bool ProgramNameChanged(const char* szProgramName) override;

    // IGetStateValue
    int GetProgramCount() override;
    void GetCurrentProgramName(char szName[24]) override;
    int GetCurrentProgram() override;
    void SetCurrentProgramName(const char* szProgramName) override;
    void GetProgramName(int iIndex, char szName[24]) override;
    bool SelectProgram(int iIndex) override;
    bool IsCurrentProgramModified() override;
    juce::RecentlyOpenedFilesList& GetRecentFiles() override;
    bool IsMidiLearnActive() override;
    void SetMidiLearnTarget(int iParameter) override;
    int GetParameterController(int iParameter) override;
    void GetParameterText(int iIndex, char szText[16]) override;
    float GetParameterDefault(int iIndex) override;
    void SetStandaloneWindow(StandaloneFilterWindow* pWindow) override;
    float GetTempo() override;
    void SetTempo(float fBeatsPerMinute) override;
    bool GetWindowState(int* piWindowX, int* piWindowY, juce::XmlElement** ppAudioState) override;
    bool SetWindowState(int iWindowX, int iWindowY, const juce::XmlElement* pAudioState) override;

    // IKABStatus
    float GetDSPLoad() override;
    bool SetResultsCallback(int iChain, int iKey, IResultsFinishedCallback* pCallback) override;
    bool GetResults(int iChain, int iKey, int cCount, float* pValues, bool bForce, bool* pbAlreadyRead) override;
    int GetVoiceUsage() override;

    // IParameterValueDescriber
    int GetValueCount(int iIndex) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) override;

    // IParameterTextReader: the manager's texts, and the texts the process
    // gives the ends of the range (the lowest volume's "Off").
    bool ReadParameterText(int iIndex, const char* szText, float* pfValue) override;

    // IProgramUpgrader
    bool UpgradeProgram(juce::XmlElement* pProgram, int iFromVersion, int iToVersion) override;

    // State chunks and program changes (also used by the commands).
    bool GetBankState(juce::MemoryBlock& destination);
    bool GetProgramState(juce::MemoryBlock& destination);
    bool SetBankState(const void* pData, int cbData);
    bool SetProgramState(const void* pData, int cbData);
    // Tells the process, inside the editor-use guard, that the program changed.
    void NotifyProgramChanged();

    // Files and programs.
    bool LoadFile(const juce::File& file);
    void OpenFile();
    void SaveProgramFile();
    void SaveBankFile();
    void NewBank();
    void NewProgram();
    void StoreProgram();
    void StoreProgramTo(int iIndex);
    void NextProgram();
    void PreviousProgram();
    void StartMidiLearn();
    void StopMidiLearn();
    void OpenManual();
    void OpenWebsite();
    // The about box over the attached editor; nothing without one.
    void ShowAbout();

    // Preferences.
    bool LoadPreferences();
    bool SavePreferences();
    bool LoadMidiControllerMap();
    bool AddRecentFile(const juce::File& file, bool bIsBank);

    // The free-running position while the host transport stands still: the
    // last host position advanced by the samples since, wrapped into [0, w).
    static double FreeRunningPosition(double dLastHostPPQ, double dSamplesSince, double dSampleRate,
                                      double dBeatsPerMinute, int cWrapQuarterNotes);

    // The process, for tests and the product's own adapters.
    CQELProcess& GetProcess() { return m_Process; }

private:
    class CHostParameter;
    class CProgramChange;

    // A value's text as hosts see it: the manager's, with the process's last
    // word.
    void WriteValueText(int iIndex, float fValue, char szText[16]);

    bool Construct();
    bool LoadInitialBank();
    bool LoadFactoryBank();
    void AddHostParameters();
    void DispatchMidi(const juce::MidiMessage& message, int iSampleOffset);
    void ChangeProgramFromMidi(int iProgram);
    // Tells the host of every exposed parameter's value, in index order.
    void TellHostOfParameterValues();
    void MarkModifiedFromEditorChange(juce::AudioProcessorEditor* pEditor);
    void ReportPending();
    // Runs a load of a state chunk (load() gives whether it loaded) with
    // processing suspended and the program store locked; a failed load is
    // reported as a program that could not be loaded.
    template <typename FLoad>
    bool LoadWhileSuspended(FLoad load);
    // In the builds with assertions: the engine's channel counts agree with
    // the process and the channel managers, and a plug-in's stay within its
    // format's maxima.
    void AssertChannelCounts() const;
    // What a save writes, copied from the program store in one go: the store
    // is unlocked while the dialog is open and while the file is written, as
    // a MIDI program change on the audio thread takes its lock.
    struct SaveCopy
    {
        bool bBank = false;
        int iProgram = -1;
        // The current program's values as a program chunk.
        juce::MemoryBlock program;
        // A bank's slots as the store holds them.
        juce::MemoryBlock bank;
    };
    // Call with the program store locked.
    bool CopyForSave(SaveCopy& copy);
    static bool MakeSaveText(const SaveCopy& copy, juce::String& strText);
    void FinishSave(const SaveCopy& copy, bool bCopied, const juce::File& file);
    // Selects and applies the program iStep slots away; nothing beyond either end.
    void StepProgram(int iStep);
    // Asks the attached editor to redraw a widget; call inside the editor-use
    // guard.
    void PostRedraw(int iWidgetId);

    CAudioStreamHandle m_AudioStream;
    CQELProcess m_Process;
    CStreamSink m_StreamSink;
    CParameterManager m_ParameterManager;
    CProgramManager m_ProgramManager;
    CChannelManager m_InputManager;
    CChannelManager m_OutputManager;
    int m_cKABInputs = 0;
    int m_cKABOutputs = 0;
    std::unique_ptr<float*[]> m_ppInputs;
    std::unique_ptr<float*[]> m_ppOutputs;
    // The host channels the engine reads and writes, as processBlock last
    // switched them; -1 before the first block.
    int m_cEngineInputs = -1;
    int m_cEngineOutputs = -1;
    std::unique_ptr<CPreferencesFile> m_pPropertiesFile;
    juce::RecentlyOpenedFilesList m_RecentFiles;
    juce::String m_strLastOpenedBank;
    // The program file this core last opened or saved: Save Program starts in
    // its folder.
    juce::File m_LastProgramFile;
    CMidiControlManager m_MidiControlManager;
    CPendingMessage m_PendingMessage;
    float m_fTempo = 120.0f;
    juce::CriticalSection m_TempoLock;
    // Notes ended while the pedal is down, each once, in the order they ended;
    // storage for every note number is made with the core.
    std::vector<int> m_vHeldNotes;
    double m_dLastHostPPQ = 0.0;
    double m_dSamplesSinceHostPPQ = 0.0;
    std::atomic<bool> m_bPrepared{false};
    std::atomic<int> m_cHostInputs{0};
    std::atomic<int> m_cHostOutputs{0};
    std::atomic<float> m_fSampleRate{1000.0f};
    bool m_bSustain = false;
    // A MIDI program change that found the program store held by another
    // thread, made at the start of the next block; -1 for none. The audio
    // thread's own.
    int m_iPendingMidiProgram = -1;
    StandaloneFilterWindow* m_pStandaloneWindow = nullptr;
    std::unique_ptr<juce::XmlElement> m_pAudioSetup;
    int m_iWindowX = 0;
    int m_iWindowY = 0;
    std::atomic<bool> m_bMidiLearnActive{false};
    std::atomic<int> m_iMidiLearnParameter{-1};
    // While a program change runs (CProgramChange), the host hears no values:
    // their notifications are held, and whether any were, written and read
    // under the program store's lock.
    bool m_bHoldHostNotifications = false;
    bool m_bHostNotificationsHeld = false;
    // The thread that runs the blocks: the host's automation on it never
    // waits for the parameter manager's lock.
    std::atomic<std::thread::id> m_AudioThread{};
};

// A program change in progress, made with the program store locked: the
// parameter manager stays locked from before the program's first value is
// stored until its engine events, gathered in one event group, are committed,
// so that a value set from another thread is stored and reaches the engine
// wholly before the program or wholly after it, and what is shown and what
// plays agree. The host hears no value meanwhile; when bTellHost says values
// were held, the caller calls TellHostOfParameterValues once the change is
// gone, the store still locked: what the host does on hearing them, setting
// a parameter among others, comes after the change, and no other change
// comes between.
class CQELCore::CProgramChange
{
public:
    CProgramChange(CQELCore& core, bool& bTellHost);
    ~CProgramChange();
    CProgramChange(const CProgramChange&) = delete;
    CProgramChange& operator=(const CProgramChange&) = delete;

private:
    struct CHeldParameters
    {
        explicit CHeldParameters(CParameterManager& parameters);
        ~CHeldParameters();
        CParameterManager& m_Parameters;
    };

    CQELCore& m_Core;
    bool& m_bTellHost;
    CHeldParameters m_HeldParameters;
    CEventGroup m_Group;
};
