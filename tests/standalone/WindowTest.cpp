// The standalone window with no audio device at all (the tests run on Xvfb,
// with no sound card and no JACK server): it shows the real editor at its
// size, says that no device is open, runs the audio set-up dialog and stores
// what was confirmed there, keeps its position in the preferences (and the
// application opens it there), falls back from a stored set-up that no longer
// opens, quits on Ctrl+Q, and builds and takes down its parts in order (with
// a recording core).
#include "AppClass.h"
#include "StandaloneEnvironment.h"
#include "StandaloneFakes.h"
#include "StandaloneFilterWindow.h"
#include "editor/RecordingApplication.h"

#include "CQELEditor.h"
#include "Velto/editor/PanelLayout.h"
#include "qel/core/CQELAudioProcessor.h"
#include "qel/core/CoreIds.h"
#include "qel/core/ICommandHandler.h"
#include "qel/core/IGetStateValue.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/log/qel_messagebox.h"
#include "qel/plugin/CQELCore.h"
#include "qel/plugin/qel_preferences.h"
#include "support/NullProcessor.h"
#include "support/NullStateValues.h"
#include "support/ScriptedModal.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <string>
#include <vector>

namespace
{
std::vector<juce::String> g_vNotices;

void RecordNotice(const juce::String&, const juce::String& strText)
{
    g_vNotices.push_back(strText);
}

class StandaloneWindowTest : public ::testing::Test
{
protected:
    StandaloneWindowTest()
    {
        SetStandaloneBuild(true);
        g_vNotices.clear();
        m_pfnNoticeBefore = StandaloneFilterWindow::SetNoticeFunction(&RecordNotice);
    }
    ~StandaloneWindowTest() override
    {
        StandaloneFilterWindow::SetNoticeFunction(m_pfnNoticeBefore);
        SetStandaloneBuild(false);
    }

    // The preferences as the next start of the application reads them.
    void ReadWindowState(int& iX, int& iY, std::unique_ptr<juce::XmlElement>& pSetup)
    {
        std::unique_ptr<juce::AudioProcessor> pCore(createPluginFilter());
        juce::XmlElement* pXml = nullptr;
        iX = iY = 0;
        dynamic_cast<IGetStateValue&>(*pCore).GetWindowState(&iX, &iY, &pXml);
        pSetup.reset(pXml);
    }
    std::unique_ptr<juce::XmlElement> ReadStoredSetUp()
    {
        int iX = 0;
        int iY = 0;
        std::unique_ptr<juce::XmlElement> pSetup;
        ReadWindowState(iX, iY, pSetup);
        return pSetup;
    }
    // A set-up whose devices are gone, stored with the position (10, 20).
    void StoreSetUpThatNoLongerOpens()
    {
        const auto pStored = juce::parseXML(R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Gone"
            audioInputDeviceName="Gone" audioDeviceRate="48000" audioDeviceBufferSize="256"/>)");
        std::unique_ptr<juce::AudioProcessor> pCore(createPluginFilter());
        dynamic_cast<IGetStateValue&>(*pCore).SetWindowState(10, 20, pStored.get());
    }

    ScopedStandaloneHome m_Home;
    StandaloneFilterWindow::NoticeFunction m_pfnNoticeBefore = nullptr;
    // Modal loops a test runs through m_ModalLoop.
    CScriptedModal m_Modal;
};
} // namespace

TEST_F(StandaloneWindowTest, ShowsTheEditorSaysNoDeviceIsOpenAndRunsTheSetUpDialog)
{
    StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
    ASSERT_NE(window.GetFilter(), nullptr);
    ASSERT_NE(window.GetDeviceManager(), nullptr);
    EXPECT_EQ(window.GetDeviceManager()->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(window.getName(), StandaloneFilterWindow::NoDeviceTitle("Velto"));
    EXPECT_EQ(window.getName(), "Velto - no audio device is open");
    EXPECT_TRUE(g_vNotices.empty());

    // The core's own editor, at its size, below the title bar and the
    // application menu bar.
    auto* pEditor = dynamic_cast<juce::AudioProcessorEditor*>(window.getContentComponent());
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(window.GetFilter()->getActiveEditor(), pEditor);
    EXPECT_EQ(pEditor->getWidth(), g_iPanelEditorWidth);
    EXPECT_EQ(pEditor->getHeight(), g_iPanelEditorHeight);
    ASSERT_NE(window.getMenuBarComponent(), nullptr);
    const auto border = window.getBorderThickness();
    const int cyMenuBar = window.getMenuBarComponent()->getHeight();
    EXPECT_GT(cyMenuBar, 0);
    EXPECT_EQ(window.getWidth(), 712 + border.getLeftAndRight());
    EXPECT_EQ(window.getHeight(), 572 + window.getTitleBarHeight() + cyMenuBar + border.getTopAndBottom());
    EXPECT_FALSE(window.isUsingNativeTitleBar());

    // The dialog, on the window's device manager, with both channel counts
    // fixed at the core's two; the run returns when the dialog closes.
    juce::String strTitle;
    int cxContent = 0;
    bool bEscapeCloses = false;
    bool bResizable = true;
    m_Modal.m_ModalLoop = [&](juce::Component& modal) {
        auto* pDialog = dynamic_cast<juce::DialogWindow*>(&modal);
        if (pDialog != nullptr)
        {
            strTitle = pDialog->getName();
            cxContent = pDialog->getContentComponent()->getWidth();
            bEscapeCloses = pDialog->escapeKeyPressed();
            bResizable = pDialog->isResizable();
            EXPECT_NE(dynamic_cast<juce::AudioDeviceSelectorComponent*>(pDialog->getContentComponent()), nullptr);
        }
        return 0;
    };
    // The Options menu's item reaches the window through the core's command.
    auto* pCommands = dynamic_cast<ICommandHandler*>(window.GetFilter());
    ASSERT_NE(pCommands, nullptr);
    EXPECT_TRUE(pCommands->HandleCommand(CoreIds::kiCommandAudioSetup, 0));
    EXPECT_EQ(strTitle, "Audio & MIDI Configuration");
    EXPECT_EQ(cxContent, 500);
    EXPECT_TRUE(bEscapeCloses);
    EXPECT_FALSE(bResizable);
}

// Where the window was when it closed is where the next one opens; without
// preferences it opens centred.
TEST_F(StandaloneWindowTest, KeepsItsPositionForTheNextStart)
{
    {
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
        const auto centred = window.getBounds();
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_EQ(centred.getCentre(), screen.getCentre());
        window.setTopLeftPosition(40, 30);
    }
    ASSERT_TRUE(m_Home.GetPreferencesFile().existsAsFile());
    int iX = 0;
    int iY = 0;
    std::unique_ptr<juce::XmlElement> pSetup;
    ReadWindowState(iX, iY, pSetup);
    EXPECT_EQ(iX, 40);
    EXPECT_EQ(iY, 30);
    // The default devices were in use (none here): no set-up is stored.
    EXPECT_EQ(pSetup, nullptr);

    StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
    EXPECT_EQ(window.getPosition(), juce::Point<int>(40, 30));
}

// A stored set-up whose devices cannot be opened: the default devices are
// tried instead, the user is told once, and the stored set-up is kept for
// when its devices are back.
TEST_F(StandaloneWindowTest, AStoredSetUpThatNoLongerOpensFallsBackAndSaysSoOnce)
{
    StoreSetUpThatNoLongerOpens();
    {
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
        ASSERT_EQ(g_vNotices.size(), 1u);
        EXPECT_TRUE(g_vNotices[0].contains("could not be opened")) << g_vNotices[0];
        EXPECT_EQ(window.getName(), StandaloneFilterWindow::NoDeviceTitle("Velto"));
        EXPECT_EQ(window.getPosition(), juce::Point<int>(10, 20));
    }
    const auto pSetup = ReadStoredSetUp();
    ASSERT_NE(pSetup, nullptr);
    EXPECT_EQ(pSetup->getStringAttribute("audioOutputDeviceName"), "Gone");
    EXPECT_EQ(g_vNotices.size(), 1u);
}

// The application opens its window centred the first time and where it was
// closed after that.
TEST_F(StandaloneWindowTest, TheApplicationOpensItsWindowWhereItWasClosed)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    {
        AppClass application;
        application.initialise({});
        StandaloneFilterWindow* pWindow = application.GetWindow();
        ASSERT_NE(pWindow, nullptr);
        EXPECT_TRUE(pWindow->isVisible());
        EXPECT_EQ(pWindow->getBounds().getCentre(), screen.getCentre());
        pWindow->setTopLeftPosition(40, 30);
        application.shutdown();
    }
    AppClass application;
    application.initialise({});
    ASSERT_NE(application.GetWindow(), nullptr);
    EXPECT_EQ(application.GetWindow()->getPosition(), juce::Point<int>(40, 30));
    EXPECT_EQ(application.GetWindow()->getWidth(), 712 + application.GetWindow()->getBorderThickness().getLeftAndRight());
    application.shutdown();
}

// Ctrl+Q pressed in the window asks the application to quit, as the
// application menu's Quit does; other keys do not.
TEST_F(StandaloneWindowTest, CtrlQAsksTheApplicationToQuit)
{
    StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
    auto* pPeer = window.getPeer();
    ASSERT_NE(pPeer, nullptr);
    RecordingApplication application;
    pPeer->handleKeyPress(juce::KeyPress('q', juce::ModifierKeys::noModifiers, 'q'));
    pPeer->handleKeyPress(juce::KeyPress('w', juce::ModifierKeys::ctrlModifier, 0x17));
    EXPECT_EQ(application.m_cQuitRequests, 0);
    // X reports Ctrl+Q with the control character as its text.
    pPeer->handleKeyPress(juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0x11));
    EXPECT_EQ(application.m_cQuitRequests, 1);
}

// While a stored set-up that did not open is kept and the default devices run,
// closing the set-up dialog on what it shows (the type already chosen, say)
// is a choice: the set-up in use is stored, in the form the next start reads.
TEST_F(StandaloneWindowTest, TheSetUpConfirmedInTheDialogIsStored)
{
    StoreSetUpThatNoLongerOpens();
    {
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
        EXPECT_EQ(g_vNotices.size(), 1u);
        // The default device of this machine, opened as the fallback is.
        auto* pDevices = window.GetDeviceManager();
        pDevices->addAudioDeviceType(std::make_unique<FakeDeviceType>());
        pDevices->setCurrentAudioDeviceType("Fake", false);
        ASSERT_NE(pDevices->getCurrentAudioDevice(), nullptr);
        // The user looks at the dialog and closes it.
        m_Modal.m_ModalLoop = [](juce::Component&) { return 0; };
        window.showAudioSettingsDialog();
    }
    const auto pSetup = ReadStoredSetUp();
    ASSERT_NE(pSetup, nullptr);
    EXPECT_EQ(pSetup->getStringAttribute("deviceType"), "Fake");
    EXPECT_EQ(pSetup->getStringAttribute("audioOutputDeviceName"), "Fake Device");
    EXPECT_EQ(pSetup->getStringAttribute("audioInputDeviceName"), "Fake Device");

    // A device manager with that device type opens the stored set-up.
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType(std::make_unique<FakeDeviceType>());
    EXPECT_EQ(devices.initialise(2, 2, pSetup.get(), false), "");
    ASSERT_NE(devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(devices.getCurrentAudioDeviceType(), "Fake");
}

// The notice about the fallback is a message box whose icon lies whole inside
// it: the margin along its top and left edges is the box's background.
TEST_F(StandaloneWindowTest, TheFallbackNoticeShowsItsIconWhole)
{
    StoreSetUpThatNoLongerOpens();
    StandaloneFilterWindow::SetNoticeFunction(nullptr);
    StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
    auto* pBox = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->getAlertType(), juce::MessageBoxIconType::InfoIcon);
    const juce::Image image = pBox->createComponentSnapshot(pBox->getLocalBounds());
    const juce::Colour background = pBox->findColour(juce::AlertWindow::backgroundColourId);
    // Inside the one-pixel outline: the top margin over the icon's space, and
    // the left margin beside it.
    int cOther = 0;
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 80; ++x)
            cOther += image.getPixelAt(x, y) != background ? 1 : 0;
    for (int y = 10; y < 70; ++y)
        for (int x = 1; x < 10; ++x)
            cOther += image.getPixelAt(x, y) != background ? 1 : 0;
    EXPECT_EQ(cOther, 0);
    // The icon itself is there.
    int cIcon = 0;
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 70; ++x)
            cIcon += image.getPixelAt(x, y) != background ? 1 : 0;
    EXPECT_GT(cIcon, 500);
    // The box deletes itself once its modal state has ended.
    pBox->exitModalState(0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

namespace
{
std::vector<std::string> g_vOrder;

class RecordingEditor : public juce::AudioProcessorEditor
{
public:
    explicit RecordingEditor(juce::AudioProcessor& core) : juce::AudioProcessorEditor(core) { setSize(712, 572); }
    ~RecordingEditor() override
    {
        g_vOrder.push_back(processor.getActiveEditor() == nullptr ? "editor deleted after its release"
                                                                  : "editor deleted while still active");
    }
};

// A core that records the calls the window makes, in order.
class RecordingCore : public CNullProcessor<CQELAudioProcessor>, public CNullStateValues
{
public:
    RecordingCore()
        : CNullProcessor(BusesProperties()
                                 .withInput("In", juce::AudioChannelSet::stereo())
                                 .withOutput("Out", juce::AudioChannelSet::stereo()))
    {
    }
    ~RecordingCore() override { g_vOrder.push_back("core deleted"); }

    void SetStandaloneWindow(StandaloneFilterWindow* pWindow) override
    {
        g_vOrder.push_back(pWindow != nullptr ? "SetStandaloneWindow" : "SetStandaloneWindow null");
    }
    bool GetWindowState(int* piX, int* piY, juce::XmlElement** ppSetup) override
    {
        g_vOrder.push_back("GetWindowState");
        *piX = 25;
        *piY = 35;
        *ppSetup = nullptr;
        return true;
    }
    bool SetWindowState(int iX, int iY, const juce::XmlElement* pSetup) override
    {
        g_vOrder.push_back("SetWindowState " + std::to_string(iX) + " " + std::to_string(iY) +
                           (pSetup != nullptr ? " setup" : " no setup"));
        return true;
    }
    void prepareToPlay(double, int) override { g_vOrder.push_back("prepareToPlay"); }
    void releaseResources() override { g_vOrder.push_back("releaseResources"); }
    juce::AudioProcessorEditor* createEditor() override
    {
        g_vOrder.push_back("createEditor");
        return new RecordingEditor(*this);
    }
    bool hasEditor() const override { return true; }
};

juce::AudioProcessor* CreateRecordingCore()
{
    return new RecordingCore();
}

juce::AudioProcessor* CreateNoCore()
{
    return nullptr;
}
} // namespace

// Built: registered with the core, stored state read, devices opened, the
// editor made. Taken down: the state stored first, then the devices closed
// (the core released), the editor let go through the core's guard and deleted,
// the core last.
TEST_F(StandaloneWindowTest, BuildsAndTakesDownItsPartsInOrder)
{
    g_vOrder.clear();
    {
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64), &CreateRecordingCore);
        EXPECT_EQ(g_vOrder, (std::vector<std::string>{"SetStandaloneWindow", "GetWindowState", "createEditor"}));
        EXPECT_EQ(window.getPosition(), juce::Point<int>(25, 35));
        window.setTopLeftPosition(60, 70);
        g_vOrder.clear();
    }
    EXPECT_EQ(g_vOrder, (std::vector<std::string>{"SetWindowState 60 70 no setup", "releaseResources",
                                                  "editor deleted after its release", "core deleted"}));
}

// A core that cannot be made: the window has nothing to run or store.
TEST_F(StandaloneWindowTest, WithoutACoreTheWindowHoldsNothing)
{
    StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64), &CreateNoCore);
    EXPECT_EQ(window.GetFilter(), nullptr);
    EXPECT_EQ(window.GetDeviceManager(), nullptr);
    EXPECT_EQ(window.getContentComponent(), nullptr);
    window.showAudioSettingsDialog();
}

namespace
{
std::vector<juce::String> g_vMessages;

void RecordMessage(const juce::String&, const juce::String& strText)
{
    g_vMessages.push_back(strText);
}
} // namespace

// A core that cannot keep preferences (its home folder cannot be made) still
// runs in the window with its editor, and taking the window down stores
// nothing and does not crash. What the core says about it goes to a recorder,
// not to a box that waits for a click.
TEST_F(StandaloneWindowTest, ACoreWithoutPreferencesStillRunsInTheWindow)
{
    const juce::File blocker = m_Home.GetPreferencesFile().getParentDirectory().getSiblingFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file, not a folder"));
    const juce::String strHome = blocker.getChildFile("home").getFullPathName();
    setenv("HOME", strHome.toRawUTF8(), 1);
    SetAllUsersPreferencesFile(blocker.getChildFile("all-users/Velto.xml"));
    g_vMessages.clear();
    const MessageBoxFunction pfnBefore = SetMessageBoxFunction(&RecordMessage);
    {
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
        ASSERT_NE(window.GetFilter(), nullptr);
        EXPECT_NE(dynamic_cast<juce::AudioProcessorEditor*>(window.getContentComponent()), nullptr);
    }
    SetMessageBoxFunction(pfnBefore);
    EXPECT_FALSE(juce::File(strHome).exists());
}
