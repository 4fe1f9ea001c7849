/*
 * Runs the plug-in core as an application window, from start to teardown. The constructor makes
 * the core, quitting if none is made, hands it to a new device manager, reads the stored position
 * and device set-up through IGetStateValue, opens the devices, installs the core's editor and then
 * places the window. The window follows device changes through the manager's change messages to
 * keep its title current. On destruction it stores the position and set-up back into the core,
 * then deletes the manager before the core. Notices go through one replaceable function, so a test
 * can catch them instead of a message box.
 */
#include "StandaloneFilterWindow.h"

#include "qel/core/CQELAudioProcessor.h"
#include "qel/core/IGetStateValue.h"
#include "qel/editor/CApplicationMenuBar.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/gui/ModalHook.h"
#include "qel/plugin/CQELCore.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
const juce::Colour kWindowColour(192, 192, 192);
const juce::Colour kDialogColour(192, 192, 192);
constexpr int kcxAudioDialog = 500;
constexpr int kcyAudioDialog = 450;
constexpr char kszAudioDialogTitle[] = "Audio & MIDI Configuration";
constexpr char kszFallbackNotice[] = "The audio device set-up stored in the preferences could not be opened, "
                                     "so the default devices are used.";
constexpr int kTitleBarButtons = juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton;

void ShowNoticeBox(const juce::String& strTitle, const juce::String& strText)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, strTitle, strText);
}

// Never null: SetNoticeFunction puts the message box back whenever it is given null.
StandaloneFilterWindow::NoticeFunction g_pfnNotice = &ShowNoticeBox;
} // namespace

StandaloneFilterWindow::StandaloneFilterWindow(const juce::String& strTitle, juce::Colour backgroundColour,
                                               FilterFactory createFilter)
    : juce::DocumentWindow(strTitle, backgroundColour, kTitleBarButtons, true), m_strTitle(strTitle)
{
    setUsingNativeTitleBar(false);
    setBackgroundColour(kWindowColour);
    setTitleBarButtonsRequired(kTitleBarButtons, false);
    // The application menu of the standalone form; the editor fills it.
    if (IsStandaloneBuild())
        setMenuBar(&CApplicationMenuBar::GetInstance());

    m_pFilter.reset(createFilter != nullptr ? createFilter() : createPluginFilter());
    // Without a core the window has no device manager and no content; the destructor, deleteFilter
    // and showAudioSettingsDialog each check for this.
    if (m_pFilter == nullptr)
    {
        juce::JUCEApplication::quit();
        return;
    }

    m_pDeviceManager = std::make_unique<AudioFilterStreamingDeviceManager>();
    m_pDeviceManager->setFilter(m_pFilter.get());

    int iWindowX = kiNoStoredPosition;
    int iWindowY = kiNoStoredPosition;
    juce::XmlElement* pAudioState = nullptr;
    // A core without IGetStateValue leaves both coordinates at kiNoStoredPosition and the set-up
    // null, so the window opens centred on the default devices.
    auto* pState = dynamic_cast<IGetStateValue*>(m_pFilter.get());
    if (pState != nullptr)
    {
        pState->SetStandaloneWindow(this);
        pState->GetWindowState(&iWindowX, &iWindowY, &pAudioState);
    }
    // The window takes ownership of the element GetWindowState handed over; it is deleted when the
    // constructor ends, after OpenDevices has read it.
    const std::unique_ptr<juce::XmlElement> pStoredSetup(pAudioState);
    OpenDevices(pStoredSetup.get());
    // Listening starts after the devices are opened; the call right after sets the first title,
    // and later device changes update it.
    m_pDeviceManager->addChangeListener(this);
    UpdateTitle();

    // Passing true makes the window resize to the editor, so the width and height used below to
    // place it are the editor's.
    setContentOwned(m_pFilter->createEditorIfNeeded(), true);

    if (iWindowX == kiNoStoredPosition || iWindowY == kiNoStoredPosition)
        centreWithSize(getWidth(), getHeight());
    else
    {
        // The screens may have changed since the position was stored.
        juce::Array<juce::Rectangle<int>> vScreens;
        for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
            vScreens.add(display.userArea);
        setTopLeftPosition(
            VisibleTopLeft({iWindowX, iWindowY, getWidth(), getHeight()}, getTitleBarHeight(), vScreens));
    }
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (m_pFilter != nullptr)
    {
        // A set-up confirmed in the dialog wins; otherwise JUCE's record is stored, which may be
        // null when no choice has changed it.
        std::unique_ptr<juce::XmlElement> pAudioState = std::move(m_pConfirmedSetup);
        if (pAudioState == nullptr && m_pDeviceManager != nullptr)
            pAudioState = m_pDeviceManager->createStateXml();
        if (auto* pState = dynamic_cast<IGetStateValue*>(m_pFilter.get()))
            pState->SetWindowState(getX(), getY(), pAudioState.get());
    }
    if (m_pDeviceManager != nullptr)
        m_pDeviceManager->removeChangeListener(this);
    // The manager goes first, detaching the streamer and closing the devices, so no audio callback
    // runs into the core that deleteFilter then deletes.
    m_pDeviceManager.reset();
    deleteFilter();
    setMenuBar(nullptr);
}

void StandaloneFilterWindow::OpenDevices(const juce::XmlElement* pStoredSetup)
{
    const int cInputs = m_pFilter->getTotalNumInputChannels();
    const int cOutputs = m_pFilter->getTotalNumOutputChannels();
    if (pStoredSetup != nullptr)
    {
        // With false, a stored set-up that fails leaves no device open instead of quietly taking
        // the defaults, so the failure can be told apart here.
        const juce::String strError = m_pDeviceManager->initialise(cInputs, cOutputs, pStoredSetup, false);
        if (strError.isEmpty() && m_pDeviceManager->getCurrentAudioDevice() != nullptr)
            return;
        // The stored set-up stays in the preferences: the default devices are
        // not stored over it, so it opens again once its devices are back.
        m_pDeviceManager->closeAudioDevice();
        g_pfnNotice(m_strTitle, kszFallbackNotice);
    }
    // With no device at all this opens nothing; the title says so.
    m_pDeviceManager->initialise(cInputs, cOutputs, nullptr, true);
}

void StandaloneFilterWindow::UpdateTitle()
{
    // The plain title shows only while a device is actually open.
    const bool bDeviceOpen = m_pDeviceManager != nullptr && m_pDeviceManager->getCurrentAudioDevice() != nullptr;
    setName(bDeviceOpen ? m_strTitle : NoDeviceTitle(m_strTitle));
}

void StandaloneFilterWindow::changeListenerCallback(juce::ChangeBroadcaster*)
{
    UpdateTitle();
}

// Example: one screen 0,0,1920,1080 and bounds 2000,100,800,600 with a 30-high title bar: the
// title bar is not inside, its centre 2400,115 is 480 away, so x becomes jlimit(0, 1120, 2000) =
// 1120 and y stays 100.
juce::Point<int> StandaloneFilterWindow::VisibleTopLeft(juce::Rectangle<int> bounds, int cyTitleBar,
                                                        const juce::Array<juce::Rectangle<int>>& vScreens)
{
    // In doubles, which hold every sum of ints exactly: a stored position may
    // lie near the ends of the int range, where the window's far edges do not
    // fit in an int.
    using Area = juce::Rectangle<double>;
    const Area window = bounds.toDouble();
    const Area titleBar = window.withHeight(cyTitleBar);
    const juce::Point<double> centre = titleBar.getCentre();
    Area nearest;
    double dNearestDistance = -1.0;
    for (const juce::Rectangle<int>& screen : vScreens)
    {
        const Area area = screen.toDouble();
        // A title bar wholly on any one screen keeps the position as it is, even where the rest of
        // the window hangs off.
        if (area.contains(titleBar))
            return bounds.getPosition();
        const double dDistance = area.getConstrainedPoint(centre).getDistanceFrom(centre);
        // The strict comparison keeps the first screen when two are equally near.
        if (dNearestDistance < 0.0 || dDistance < dNearestDistance)
        {
            nearest = area;
            dNearestDistance = dDistance;
        }
    }
    // With no screens at all the position is left unchanged.
    if (dNearestDistance < 0.0)
        return bounds.getPosition();
    // When the window is wider or taller than the screen, the upper limit falls to the screen's
    // edge, so the window's top left lands on the screen's top left.
    const double dX = juce::jlimit(nearest.getX(), juce::jmax(nearest.getX(), nearest.getRight() - window.getWidth()),
                                   window.getX());
    const double dY = juce::jlimit(nearest.getY(), juce::jmax(nearest.getY(), nearest.getBottom() - window.getHeight()),
                                   window.getY());
    return {static_cast<int>(dX), static_cast<int>(dY)};
}

juce::String StandaloneFilterWindow::NoDeviceTitle(const juce::String& strTitle)
{
    return strTitle + " - no audio device is open";
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // The window is deleted later, in AppClass::shutdown, which is where its state gets stored.
    juce::JUCEApplication::quit();
}

bool StandaloneFilterWindow::keyPressed(const juce::KeyPress& key)
{
    if (key == CApplicationMenuBar::GetQuitKey())
    {
        // Goes through the menu bar's quit request, the same path as the menu's Quit.
        CApplicationMenuBar::RequestQuit();
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}

void StandaloneFilterWindow::showAudioSettingsDialog()
{
    if (m_pFilter == nullptr || m_pDeviceManager == nullptr)
        return;
    const int cInputs = m_pFilter->getTotalNumInputChannels();
    const int cOutputs = m_pFilter->getTotalNumOutputChannels();
    // Input and output channel counts are fixed at the core's own, MIDI inputs can be chosen,
    // there is no MIDI output choice, and channels show as stereo pairs.
    juce::AudioDeviceSelectorComponent selector(*m_pDeviceManager, cInputs, cInputs, cOutputs, cOutputs, true, false,
                                                true, false);
    selector.setSize(kcxAudioDialog, kcyAudioDialog);

    juce::DialogWindow::LaunchOptions options;
    // The selector lives on the stack; the dialog, declared after it, is destroyed first, so it
    // never holds a deleted component.
    options.content.setNonOwned(&selector);
    options.dialogTitle = kszAudioDialogTitle;
    options.componentToCentreAround = this;
    options.dialogBackgroundColour = kDialogColour;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    const std::unique_ptr<juce::DialogWindow> pDialog(options.create());
    RunModalLoop(*pDialog);
    // While a stored set-up that did not open is kept, JUCE's record is that
    // one until a choice changes the set-up; choosing what is in use (the
    // type already shown, say) changes nothing, yet is the user's choice.
    m_pConfirmedSetup = m_pDeviceManager->CreateStateXmlOfSetupInUse();
}

// The streamer is detached first, so the audio thread stops calling the core before its editor and
// the core go; a second call only detaches again and returns.
void StandaloneFilterWindow::deleteFilter()
{
    if (m_pDeviceManager != nullptr)
        m_pDeviceManager->setFilter(nullptr);
    if (m_pFilter == nullptr)
        return;
    // Content that is not an editor needs no release step and is simply cleared below.
    if (auto* pEditor = dynamic_cast<juce::AudioProcessorEditor*>(getContentComponent()))
    {
        // No thread may still be using the editor when it goes.
        if (auto* pGuarded = dynamic_cast<CQELAudioProcessor*>(m_pFilter.get()))
            pGuarded->ReleaseEditor(pEditor);
        else
            m_pFilter->editorBeingDeleted(pEditor);
    }
    // The window owns its content, so this deletes the editor before the core that made it is
    // deleted.
    clearContentComponent();
    m_pFilter.reset();
}

StandaloneFilterWindow::NoticeFunction StandaloneFilterWindow::SetNoticeFunction(NoticeFunction pfnNotice)
{
    const NoticeFunction pfnBefore = g_pfnNotice;
    // The previous function is returned so that a test can put it back afterwards.
    g_pfnNotice = pfnNotice != nullptr ? pfnNotice : &ShowNoticeBox;
    return pfnBefore;
}
