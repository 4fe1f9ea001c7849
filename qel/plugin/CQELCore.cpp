#include "qel/plugin/CQELCore.h"

#include <limits>

#include "CQELEditor.h"
#include "qel/core/CoreIds.h"
#include "qel/core/IQELInternal.h"
#include "qel/core/qel_assert.h"
#include "qel/core/qel_identity.h"
#include "qel/guievent/qel_editorevents.h"
#include "qel/log/qel_messagebox.h"
#include "qel/lookandfeel/AutoDeletedLookAndFeel.h"
#include "qel/plugin/qel_factorybank.h"
#include "qel/state/XmlText.h"
#include "qel/state/BinaryXml.h"

bool g_bModalPopupDialogs = false;

namespace
{
const int kcMaxRecentFiles = 10;
const int kiProgramVersion = 1;
const int kcMidiNotes = 128;
// A bank of every program's every parameter takes tens of kilobytes; the
// last-opened bank's path comes from the preferences, and a bigger file, a
// device or a FIFO there is not read.
const juce::int64 kcbMaxLastOpenedBank = 16 << 20;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CQELCore();
}

CQELCore::CQELCore()
    : CQELAudioProcessor(BusesProperties()
                             .withInput("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // A host builds the core inside its call (a scanner in a process with no
    // message loop): what the construction says waits for a place to show it.
    const CHostCallScope construction;
    // JUCE deletes it at shutdown; the core built last gives the default.
    juce::LookAndFeel::setDefaultLookAndFeel(new AutoDeletedLookAndFeel());
    g_bModalPopupDialogs = false;
    LoadPreferences();
    m_bMidiLearnActive = false;
    m_iMidiLearnParameter = -1;
    m_AudioStream.SetStreamCallback(&m_StreamSink);
    m_RecentFiles.setMaxNumberOfItems(kcMaxRecentFiles);
    // Held notes grow on the audio thread; one of each note fits without allocating.
    m_vHeldNotes.reserve(kcMidiNotes);
    if (!Construct())
        ShowMessage(CoreIds::kiMessageNotInitialised);
}

// The steps that can fail, in order; the first false ends construction.
// Whatever the skipped steps would have set stays empty: no channels, no
// pointer arrays, no program slots, no parameter manager for the controller
// map, so every later call finds nothing to work on.
bool CQELCore::Construct()
{
    m_ParameterManager.SetParameterChangeListener(this);
    m_ParameterManager.SetInternalParameterChangeNotifier(this);
    m_ParameterManager.SetParameterValueDescriber(this);
    if (!m_Process.Initialise(&m_AudioStream, &m_ParameterManager, &m_InputManager, &m_OutputManager, &m_StreamSink)
        || !m_Process.DefineParameters() || !LoadMidiControllerMap() || !m_Process.DefineChannels()
        || !m_Process.BuildGraph(static_cast<float>(getSampleRate())))
        return false;

    AddHostParameters();
    m_cKABInputs = juce::jmax(0, m_Process.GetInputCount());
    m_cKABOutputs = juce::jmax(0, m_Process.GetOutputCount());
    if (m_cKABInputs > 0)
        m_ppInputs = std::make_unique<float*[]>(static_cast<size_t>(m_cKABInputs));
    if (m_cKABOutputs > 0)
        m_ppOutputs = std::make_unique<float*[]>(static_cast<size_t>(m_cKABOutputs));
    AssertChannelCounts();

    if (!m_ProgramManager.Initialise(m_Process.GetProgramCount(), &m_ParameterManager, this, this, this, this,
                                     &m_PendingMessage))
        return false;
    m_ProgramManager.SetProgramVersion(kiProgramVersion);
    if (!LoadInitialBank())
        return false;
    m_MidiControlManager.SetParameterManager(&m_ParameterManager);
    // The graph, wired for the channels the core starts with, and the first
    // program's values are in place before any audio: the engine takes them
    // now, not in the host's first audio callback, which then finds only what
    // preparing changed (the reset, and the wiring when the host chose other
    // channels).
    m_Process.WireChannels(getTotalNumInputChannels(), getTotalNumOutputChannels());
    m_AudioStream.Settle();
    return true;
}

CQELCore::~CQELCore()
{
    BeginEditorUse();
    if (auto* pInternal = dynamic_cast<IQELInternal*>(GetAttachedEditor()))
        pInternal->Detach();
    EndEditorUse();

    SavePreferences();
    // The engine outlives the stream sink it points at; it must not read through it.
    m_AudioStream.SetStreamCallback(nullptr);
    m_ppInputs.reset();
    m_ppOutputs.reset();
    m_pPropertiesFile.reset();
    m_pAudioSetup.reset();
}

bool CQELCore::LoadInitialBank()
{
    if (m_strLastOpenedBank.isNotEmpty())
    {
        const bool bReadable = juce::File::isAbsolutePath(m_strLastOpenedBank)
                            && IsRegularFileOfAtMost(juce::File(m_strLastOpenedBank), kcbMaxLastOpenedBank);
        if (!bReadable)
        {
            m_PendingMessage.PostWithArgument(CoreIds::kiMessageFileNotOpened,
                                              m_strLastOpenedBank.fromLastOccurrenceOf("/", false, false));
            ReportPending();
        }
        else if (LoadFile(juce::File(m_strLastOpenedBank)))
        {
            NotifyProgramChanged();
            return true;
        }
        const bool bResult = LoadFactoryBank();
        m_strLastOpenedBank.clear();
        SavePreferences();
        return bResult;
    }
    const bool bResult = LoadFactoryBank();
    m_strLastOpenedBank.clear();
    return bResult;
}

// The factory bank always leaves usable slots: unreadable text gives a new
// bank of default programs. A text whose root is not a bank is a fault of the
// program's data and fails the construction.
bool CQELCore::LoadFactoryBank()
{
    m_ProgramManager.Lock();
    bool bResult = true;
    std::unique_ptr<juce::XmlElement> pBank;
    if (g_cchFactoryBank > 0)
        pBank = XmlFromText(g_szFactoryBank, static_cast<size_t>(g_cchFactoryBank));
    if (pBank == nullptr || !pBank->hasTagName("Bank"))
    {
        bResult = pBank == nullptr;
        m_PendingMessage.Post(CoreIds::kiMessageNoProgramData);
        ReportPending();
        NewBank();
    }
    else
    {
        juce::MemoryBlock block;
        if (!XmlToBinary(*pBank, block)
            || !m_ProgramManager.LoadBank(static_cast<int>(block.getSize()), block.getData()))
            NewBank();
    }
    m_ProgramManager.Unlock();
    return bResult;
}

void CQELCore::AssertChannelCounts() const
{
    qel_assert(m_cKABInputs == m_Process.GetInputCount());
    qel_assert(m_cKABInputs == m_InputManager.GetChannelCount());
    qel_assert(m_cKABOutputs == m_Process.GetOutputCount());
    qel_assert(m_cKABOutputs == m_OutputManager.GetChannelCount());
#if defined(JucePlugin_MaxNumInputChannels)
    qel_assert(m_cKABInputs <= JucePlugin_MaxNumInputChannels);
    qel_assert(m_cKABOutputs <= JucePlugin_MaxNumOutputChannels);
#endif
}

void CQELCore::ReportPending()
{
    BeginEditorUse();
    const bool bEditorOpen = GetAttachedEditor() != nullptr;
    EndEditorUse();
    m_PendingMessage.Report(bEditorOpen);
}

const juce::String CQELCore::getName() const
{
    return juce::String::fromUTF8(g_ProductIdentity.szName);
}

bool CQELCore::acceptsMidi() const
{
    return true;
}

bool CQELCore::producesMidi() const
{
    return false;
}

// Repeats with feedback ring for as long as the feedback lets them, so the
// tail is endless: a host told of no tail may stop calling the effect while
// its transport stands and cut the echoes off.
double CQELCore::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

bool CQELCore::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* CQELCore::createEditor()
{
    m_ProgramManager.Lock();
    auto* pEditor = new CQELEditor(this);
    m_ProgramManager.Unlock();
    AttachEditor(pEditor);
    return pEditor;
}

// Mono, mono to stereo and stereo.
bool CQELCore::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (input == juce::AudioChannelSet::mono())
        return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return input == juce::AudioChannelSet::stereo() && output == juce::AudioChannelSet::stereo();
}

const juce::String CQELCore::getInputChannelName(int iIndex) const
{
    char szName[64] = {};
    m_InputManager.GetChannelName(iIndex, szName);
    return juce::String::fromUTF8(szName);
}

const juce::String CQELCore::getOutputChannelName(int iIndex) const
{
    char szName[64] = {};
    m_OutputManager.GetChannelName(iIndex, szName);
    return juce::String::fromUTF8(szName);
}

bool CQELCore::isInputChannelStereoPair(int iIndex) const
{
    return m_InputManager.IsStereoPair(iIndex);
}

bool CQELCore::isOutputChannelStereoPair(int iIndex) const
{
    return m_OutputManager.IsStereoPair(iIndex);
}

void CQELCore::reset()
{
    m_Process.Reset();
}

void CQELCore::PostRedraw(int iWidgetId)
{
    PostEditorEvent(GetAttachedEditor(), get_redrawOnce, iWidgetId);
}
