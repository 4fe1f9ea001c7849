// The built plug-in loaded the way a JUCE host loads it (JUCE's VST hosting):
// its parameters, its audio, its state and programs, bypassing, automation
// from another thread while audio runs, and a refused chunk with its editor
// open, and a message from its loading kept until its editor opens.
#include "Velto/process/ParameterIndex.h"
#include "support/Watchdog.h"
#include "vst/PluginUnderTest.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
const double kfSampleRate = 48000.0;
const int kcBlock = 256;

class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::VSTPluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, VELTO_PLUGIN_PATH);
        ASSERT_EQ(found.size(), 1);
        juce::String error;
        m_pPlugin = format.createInstanceFromDescription(*found[0], kfSampleRate, kcBlock, error);
        ASSERT_NE(m_pPlugin, nullptr) << error;
        m_pPlugin->setPlayConfigDetails(2, 2, kfSampleRate, kcBlock);
        m_pPlugin->prepareToPlay(kfSampleRate, kcBlock);
    }

    void TearDown() override
    {
        if (m_pPlugin != nullptr)
            m_pPlugin->releaseResources();
        m_pPlugin.reset();
    }

    juce::AudioProcessorParameter& Parameter(int iIndex) { return *m_pPlugin->getParameters()[iIndex]; }

    // The displayed value after setting the parameter to fValue.
    juce::String TextAt(int iIndex, float fValue)
    {
        Parameter(iIndex).setValue(fValue);
        return Parameter(iIndex).getCurrentValueAsText();
    }

    // Sets a parameter whose display grows with its value to the value that
    // displays fTarget (its leading number), by bisection.
    void SetDisplayed(int iIndex, double fTarget)
    {
        float fLow = 0.0f, fHigh = 1.0f;
        for (int i = 0; i < 40; ++i)
        {
            const float fMiddle = 0.5f * (fLow + fHigh);
            const double fShown = std::strtod(TextAt(iIndex, fMiddle).toRawUTF8(), nullptr);
            (fShown < fTarget ? fLow : fHigh) = fMiddle;
        }
        Parameter(iIndex).setValue(fHigh);
    }

    // Runs the input through the plug-in block by block.
    juce::AudioBuffer<float> Process(const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output(input);
        juce::MidiBuffer midi;
        for (int iStart = 0; iStart < output.getNumSamples(); iStart += kcBlock)
        {
            const int cSamples = std::min(kcBlock, output.getNumSamples() - iStart);
            juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, iStart, cSamples);
            m_pPlugin->processBlock(block, midi);
            midi.clear();
        }
        return output;
    }

    juce::MemoryBlock State()
    {
        juce::MemoryBlock state;
        m_pPlugin->getStateInformation(state);
        return state;
    }

    juce::MemoryBlock ProgramState()
    {
        juce::MemoryBlock state;
        m_pPlugin->getCurrentProgramStateInformation(state);
        return state;
    }

    ScopedHome m_home;
    juce::ScopedJuceInitialiser_GUI m_juce;
    std::unique_ptr<juce::AudioPluginInstance> m_pPlugin;
};

bool ShowsVstWording(const juce::String& text)
{
    return text.containsIgnoreCase("vst");
}
}

TEST_F(HostedPlugin, ListsItsParametersWithNamesAndValueTexts)
{
    ASSERT_EQ(m_pPlugin->getParameters().size(), kcPluginParameters);
    EXPECT_EQ(m_pPlugin->getName(), "Velto");

    std::set<juce::String> names;
    for (int i = 0; i < kcPluginParameters; ++i)
    {
        const juce::String name = Parameter(i).getName(64);
        EXPECT_TRUE(name.isNotEmpty()) << i;
        EXPECT_FALSE(ShowsVstWording(name)) << name;
        names.insert(name);
        for (float fValue : {0.0f, 0.5f, 1.0f})
        {
            const juce::String text = TextAt(i, fValue);
            EXPECT_TRUE(text.isNotEmpty()) << name << " at " << fValue;
            EXPECT_FALSE(ShowsVstWording(text)) << text;
        }
    }
    EXPECT_EQ(static_cast<int>(names.size()), kcPluginParameters) << "parameter names repeat";

    struct Shown
    {
        int iIndex;
        const char* szName;
        float fValue;
        const char* szText;
    };
    const Shown rgShown[] = {
        {pi_inputGain, "InputGain", 0.0f, "-60.00dB"},
        {pi_diatonicKey, "DiatonicKey", 0.0f, "C"},
        {pi_diatonicKey, "DiatonicKey", 1.0f, "B"},
        {pi_lfoSyncRate, "LFOSyncRate", 0.0f, "2/1"},
        {LineParameterIndex(1, lp_syncRate), "Delay2SyncRate", 0.0f, "1/64"},
        {LineParameterIndex(0, lp_time), "Delay1Time", 0.0f, "100.00ms"},
        {LineParameterIndex(0, lp_pan), "Delay1Pan", 0.5f, "C"},
        {pi_trackInput, "TrackInput", 0.5f, "Mix"},
        {LineParameterIndex(0, lp_mode), "Delay1Mode", 0.0f, "Chromatic"},
        {LineParameterIndex(1, lp_mode), "Delay2Mode", 0.5f, "Recursive"},
        {LineParameterIndex(2, lp_mode), "Delay3Mode", 1.0f, "Diatonic"},
        {LineParameterIndex(2, lp_tempoSync), "Delay3TempoSync", 1.0f, "On"},
        {LineParameterIndex(0, lp_interval), "Delay1Interval", 0.0f, "-Octave"},
        {LineParameterIndex(1, lp_interval), "Delay2Interval", 1.0f, "+Octave"},
    };
    for (const Shown& shown : rgShown)
    {
        EXPECT_EQ(Parameter(shown.iIndex).getName(64), shown.szName);
        EXPECT_EQ(TextAt(shown.iIndex, shown.fValue), shown.szText) << shown.szName << " at " << shown.fValue;
    }

    ASSERT_EQ(m_pPlugin->getNumPrograms(), kcPluginPrograms);
    for (int i = 0; i < kcPluginPrograms; ++i)
    {
        EXPECT_TRUE(m_pPlugin->getProgramName(i).isNotEmpty()) << i;
        EXPECT_FALSE(ShowsVstWording(m_pPlugin->getProgramName(i)));
    }
}

TEST_F(HostedPlugin, PassesTheDryPathAndEchoesAtTheSetTime)
{
    // Dry signal at unity, one line at unity, centred, in Chromatic mode
    // untransposed with a 500 ms delay and no feedback, the other two lines
    // silent.
    for (int i = 0; i < kcPluginParameters; ++i)
        Parameter(i).setValue(0.0f);
    SetDisplayed(pi_inputGain, 0.0);
    SetDisplayed(pi_masterVolume, 0.0);
    SetDisplayed(pi_dryVolume, 0.0);
    SetDisplayed(LineParameterIndex(0, lp_transpose), 0.0);
    SetDisplayed(LineParameterIndex(0, lp_detune), 0.0);
    SetDisplayed(LineParameterIndex(0, lp_time), 500.0);
    SetDisplayed(LineParameterIndex(0, lp_volume), 0.0);
    Parameter(LineParameterIndex(0, lp_pan)).setValue(0.5f);
    ASSERT_EQ(Parameter(LineParameterIndex(0, lp_time)).getCurrentValueAsText(), "500.00ms");

    // A 10 ms burst of 1 kHz, then silence, on both channels.
    const int cBurst = 480;
    const int cTotal = 48000;
    juce::AudioBuffer<float> input(2, cTotal);
    input.clear();
    for (int i = 0; i < cBurst; ++i)
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            input.setSample(iChannel, i, 0.5f * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / kfSampleRate));

    const juce::AudioBuffer<float> output = Process(input);

    for (int iChannel = 0; iChannel < 2; ++iChannel)
    {
        const float* pfOut = output.getReadPointer(iChannel);
        const float* pfIn = input.getReadPointer(iChannel);
        float fDryError = 0.0f;
        for (int i = 0; i < cBurst; ++i)
            fDryError = std::max(fDryError, std::abs(pfOut[i] - pfIn[i]));
        EXPECT_LT(fDryError, 1e-3f) << "channel " << iChannel;

        int iEcho = -1;
        float fEchoPeak = 0.0f;
        for (int i = cBurst; i < cTotal; ++i)
        {
            if (iEcho < 0 && std::abs(pfOut[i]) > 0.05f)
                iEcho = i;
            fEchoPeak = std::max(fEchoPeak, std::abs(pfOut[i]));
        }
        EXPECT_NEAR(iEcho, 24000, 240) << "channel " << iChannel;
        EXPECT_GT(fEchoPeak, 0.2f);
        EXPECT_LT(fEchoPeak, 1.0f);
    }
}

TEST_F(HostedPlugin, RestoresStateAndProgramsBitForBit)
{
    m_pPlugin->setCurrentProgram(3);
    Parameter(LineParameterIndex(1, lp_feedback)).setValue(0.7f);
    Parameter(pi_lfoRate).setValue(0.25f);
    const juce::MemoryBlock state = State();
    const juce::MemoryBlock program = ProgramState();
    ASSERT_GT(state.getSize(), 8u);
    ASSERT_GT(program.getSize(), 8u);

    // Change everything the chunks hold, then put them back.
    m_pPlugin->setCurrentProgram(5);
    for (int i = 0; i < kcPluginParameters; ++i)
        Parameter(i).setValue(1.0f - Parameter(i).getValue());
    ASSERT_NE(State(), state);

    m_pPlugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(m_pPlugin->getCurrentProgram(), 3);
    EXPECT_EQ(State(), state);
    EXPECT_FLOAT_EQ(Parameter(LineParameterIndex(1, lp_feedback)).getValue(), 0.7f);

    Parameter(pi_lfoRate).setValue(0.9f);
    ASSERT_NE(ProgramState(), program);
    m_pPlugin->setCurrentProgramStateInformation(program.getData(), static_cast<int>(program.getSize()));
    EXPECT_EQ(ProgramState(), program);
    EXPECT_FLOAT_EQ(Parameter(pi_lfoRate).getValue(), 0.25f);
}

TEST_F(HostedPlugin, SurvivesAutomationOfEveryParameterFromAnotherThread)
{
    std::atomic<bool> bRunning{true};
    std::atomic<int> cChanges{0};
    std::thread automation([&] {
        std::minstd_rand random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        while (bRunning.load())
            for (int i = 0; i < kcPluginParameters; ++i)
            {
                Parameter(i).setValue(value(random));
                ++cChanges;
            }
    });

    juce::AudioBuffer<float> input(2, kcBlock);
    juce::MidiBuffer midi;
    juce::Random noise(11);
    bool bFinite = true;
    // At least 400 blocks, and on until every parameter has been moved a
    // hundred times while audio ran.
    const int cWanted = 100 * kcPluginParameters;
    for (int iBlock = 0; iBlock < 400 || cChanges.load() < cWanted; ++iBlock)
    {
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            for (int i = 0; i < kcBlock; ++i)
                input.setSample(iChannel, i, noise.nextFloat() - 0.5f);
        m_pPlugin->processBlock(input, midi);
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            for (int i = 0; i < kcBlock; ++i)
                bFinite = bFinite && std::isfinite(input.getSample(iChannel, i));
    }
    bRunning = false;
    automation.join();

    EXPECT_TRUE(bFinite);
    EXPECT_GE(cChanges.load(), cWanted);
    // The plug-in still answers after the run.
    EXPECT_GT(State().getSize(), 8u);
}

// The plug-in says it cannot bypass itself, so the host bypasses it: a
// bypassed block keeps its input, which the plug-in, turned down, changes.
TEST_F(HostedPlugin, LeavesBypassingToTheHost)
{
    EXPECT_EQ(m_pPlugin->getBypassParameter(), nullptr);
    for (int i = 0; i < kcPluginParameters; ++i)
        Parameter(i).setValue(0.0f);
    juce::AudioBuffer<float> input(2, kcBlock);
    juce::Random noise(5);
    for (int iChannel = 0; iChannel < 2; ++iChannel)
        for (int i = 0; i < kcBlock; ++i)
            input.setSample(iChannel, i, noise.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> processed(input);
    m_pPlugin->processBlock(processed, midi);
    EXPECT_NE(processed.getSample(1, kcBlock - 1), input.getSample(1, kcBlock - 1));

    juce::AudioBuffer<float> bypassed(input);
    m_pPlugin->processBlockBypassed(bypassed, midi);
    for (int iChannel = 0; iChannel < 2; ++iChannel)
        for (int i = 0; i < kcBlock; ++i)
            ASSERT_EQ(bypassed.getSample(iChannel, i), input.getSample(iChannel, i)) << iChannel << " " << i;
}

namespace
{
// Whether the window belongs to this process: test programs run side by side
// on one display, and each answers only its own boxes.
bool IsOwnWindow(Display* pDisplay, Window window)
{
    const Atom pidAtom = XInternAtom(pDisplay, "_NET_WM_PID", False);
    Atom type = 0;
    int iFormat = 0;
    unsigned long cItems = 0, cbAfter = 0;
    unsigned char* pData = nullptr;
    const bool bRead = XGetWindowProperty(pDisplay, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &iFormat,
                                          &cItems, &cbAfter, &pData)
                           == Success
                    && pData != nullptr && cItems == 1 && iFormat == 32;
    const bool bOwn = bRead && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(pData)) == getpid();
    if (pData != nullptr)
        XFree(pData);
    return bOwn;
}

// Waits for a shown top-level window of this process with that title, on a
// display connection of its own, and answers it with Return as a user at the
// keyboard does; says whether one was found in time. (With no window manager
// the window's close request means nothing to JUCE: it knows the atom only
// when a window manager made it.)
bool AnswerWindowTitled(const char* szTitle, std::chrono::seconds limit)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return false;
    bool bFound = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bFound && std::chrono::steady_clock::now() < deadline)
    {
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned int cChildren = 0;
        XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &cChildren);
        for (unsigned int i = 0; i < cChildren && !bFound; ++i)
        {
            XWindowAttributes attributes{};
            XTextProperty name{};
            if (XGetWindowAttributes(pDisplay, pChildren[i], &attributes) == 0 || attributes.map_state != IsViewable
                || XGetWMName(pDisplay, pChildren[i], &name) == 0)
                continue;
            bFound = name.value != nullptr && std::strcmp(reinterpret_cast<const char*>(name.value), szTitle) == 0
                  && IsOwnWindow(pDisplay, pChildren[i]);
            XFree(name.value);
            if (!bFound)
                continue;
            XSetInputFocus(pDisplay, pChildren[i], RevertToParent, CurrentTime);
            const KeyCode keyReturn = XKeysymToKeycode(pDisplay, XK_Return);
            XTestFakeKeyEvent(pDisplay, keyReturn, True, CurrentTime);
            XTestFakeKeyEvent(pDisplay, keyReturn, False, CurrentTime);
            XFlush(pDisplay);
        }
        if (pChildren != nullptr)
            XFree(pChildren);
        if (!bFound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(pDisplay);
    return bFound;
}
}

// With the editor open the host's thread is the plug-in's message thread, so
// a box shown inside the host's call would hold the call until a click. The
// call returns at once; the box comes at the next idle call, titled with the
// product's name, and Return closes it.
TEST_F(HostedPlugin, ARefusedChunkWithTheEditorOpenReturnsAtOnceAndIsToldAfterwards)
{
    std::unique_ptr<juce::AudioProcessorEditor> pEditor(m_pPlugin->createEditorIfNeeded());
    ASSERT_NE(pEditor, nullptr);
    pEditor->setName("Host window");
    pEditor->addToDesktop(0);
    pEditor->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    // The host's bank file around a chunk the plug-in cannot read: its
    // header is 160 bytes, the chunk follows.
    juce::MemoryBlock bank = State();
    const size_t kcbBankHeader = 160;
    ASSERT_GT(bank.getSize(), kcbBankHeader);
    std::memset(static_cast<char*>(bank.getData()) + kcbBankHeader, 'x', bank.getSize() - kcbBankHeader);
    {
        const CWatchdog watchdog(std::chrono::seconds(20), "A refused state chunk with the editor open");
        m_pPlugin->setStateInformation(bank.getData(), static_cast<int>(bank.getSize()));
    }

    std::atomic<bool> bClosed{false};
    std::thread closer([&bClosed] { bClosed = AnswerWindowTitled("Velto", std::chrono::seconds(20)); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (!bClosed && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    closer.join();
    EXPECT_TRUE(bClosed);
    // The plug-in still answers once its box has gone.
    EXPECT_GT(State().getSize(), 8u);
    pEditor.reset();
}

// A host that scans and loads the plug-in over preferences that do not read:
// no box comes while it loads (the host's thread would wait in it), the text
// is kept, and the box comes once the editor is open and its host runs the
// idle calls; Return closes it.
TEST(HostedPluginOverUnreadablePreferences, TheMessageWaitsForTheEditor)
{
    const ScopedHome home;
    const std::filesystem::path preferences = std::filesystem::path(home.Path()) / ".Harlun" / "Velto.xml";
    std::filesystem::create_directories(preferences.parent_path());
    const char szUnreadable[] = "<PROPERTIES><VALUE name=\"x\"";
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> pPlugin;
    {
        const CWatchdog watchdog(std::chrono::seconds(30), "Loading over unreadable preferences");
        juce::VSTPluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        std::ofstream(preferences) << szUnreadable;
        format.findAllTypesForFile(found, VELTO_PLUGIN_PATH);
        ASSERT_EQ(found.size(), 1);
        // The scan unloads the module, and what its instance kept goes with
        // it: the loaded instance meets preferences that do not read too.
        std::ofstream(preferences) << szUnreadable;
        juce::String error;
        pPlugin = format.createInstanceFromDescription(*found[0], kfSampleRate, kcBlock, error);
        ASSERT_NE(pPlugin, nullptr) << error;
    }
    // A box nobody answers would hold the loop below in its modal loop.
    const CWatchdog watchdog(std::chrono::seconds(60), "A box over unreadable preferences");
    auto answerWhilePumping = [](std::chrono::seconds limit) {
        std::atomic<bool> bDone{false};
        std::atomic<bool> bAnswered{false};
        std::thread answerer([&] {
            bAnswered = AnswerWindowTitled("Velto", limit);
            bDone = true;
        });
        while (!bDone)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        answerer.join();
        return bAnswered.load();
    };
    EXPECT_FALSE(answerWhilePumping(std::chrono::seconds(1)));

    std::unique_ptr<juce::AudioProcessorEditor> pEditor(pPlugin->createEditorIfNeeded());
    ASSERT_NE(pEditor, nullptr);
    pEditor->setName("Host window");
    pEditor->addToDesktop(0);
    pEditor->setVisible(true);
    EXPECT_TRUE(answerWhilePumping(std::chrono::seconds(20)));
    EXPECT_FALSE(answerWhilePumping(std::chrono::seconds(1)));
    pEditor.reset();
    pPlugin.reset();
}
