/*
 * Builds the framework editor. Construction finds the core's interfaces by dynamic_cast, registers
 * the widget kinds, builds the toolbar, starts the dispatch timer and, in the standalone build,
 * installs the application menu. Each widget is made through the factory, added to the widget
 * manager, optionally bound to a parameter through the GUI event listener and given the core's
 * interfaces. Reports from the core go to the listener or are queued as GUI events, and the timer
 * drains the queue on the message thread under the dispatch lock. Detach drops every core pointer;
 * the destructor releases the processor, stops the timer and removes the bar's menus before
 * deleting the children.
 */
#include "qel/editor/CQELEditorBase.h"

#include "qel/core/CQELAudioProcessor.h"
#include "qel/core/ICommandHandler.h"
#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IKABStatus.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/core/qel_identity.h"
#include "qel/editor/CApplicationMenuBar.h"
#include "qel/editor/CQELProgramName.h"
#include "qel/editor/CQELTempo.h"
#include "qel/editor/EditorIds.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/editor/Utf8Text.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/guievent/GuiEventSteps.h"
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELCPUMeter.h"
#include "qel/widget/CQELCombo.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELLabel.h"
#include "qel/widget/CQELPolyMeter.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/WidgetKind.h"

namespace
{
// The host whose editors need modal popup dialogs.
const char kszModalDialogHost[] = "AU Lab";

// One factory function per registered kind. It makes a new widget of that type with its default
// constructor and hands the pointer to the caller.
template <typename TWidget>
CQELWidget* CreateWidgetOf()
{
    return new TWidget();
}
} // namespace

CQELEditorBase::CQELEditorBase(juce::AudioProcessor& core) : juce::AudioProcessorEditor(core)
{
    // The message-manager lock is held for the whole construction, in which components are created
    // and images loaded.
    const juce::MessageManagerLock messageLock;
    // The result is ignored here, so a failed image does not stop construction.
    LoadFrameworkImages();
    // An exact, case-sensitive comparison; other hosts keep the preference.
    if (GetHostProcessName() == kszModalDialogHost)
        g_bModalPopupDialogs = true;

    // Each dynamic_cast gives null when the processor lacks that interface. The assertion below
    // fires only in debug builds. The guarded processor is left out of it: a core that is no
    // CQELAudioProcessor is allowed, and that editor then has no processor to release.
    m_pParameterValueDescriber = dynamic_cast<IParameterValueDescriber*>(&core);
    m_pGetParameterValue = dynamic_cast<IGetParameterValue*>(&core);
    m_pHostParameterChangeNotifier = dynamic_cast<IHostParameterChangeNotifier*>(&core);
    m_pInternalParameterChangeNotifier = dynamic_cast<IInternalParameterChangeNotifier*>(&core);
    m_pCommandHandler = dynamic_cast<ICommandHandler*>(&core);
    m_pGetStateValue = dynamic_cast<IGetStateValue*>(&core);
    m_pKABStatus = dynamic_cast<IKABStatus*>(&core);
    m_pGuardedProcessor = dynamic_cast<CQELAudioProcessor*>(&core);
    jassert(m_pParameterValueDescriber != nullptr && m_pGetParameterValue != nullptr
            && m_pHostParameterChangeNotifier != nullptr && m_pInternalParameterChangeNotifier != nullptr
            && m_pCommandHandler != nullptr && m_pGetStateValue != nullptr && m_pKABStatus != nullptr);

    // The kinds must be registered before CreateToolbar, which makes all its widgets through the
    // factory.
    RegisterWidgetKinds();
    CreateToolbar();
    m_GuiEventListener.Init(&m_WidgetManager, this);
    // The first tick comes after kFirstTickMs in phase 0, so it holds nothing back.
    m_iDeferPhase = 0;
    startTimer(kFirstTickMs);

    if (IsStandaloneBuild())
    {
        // In the standalone build the application menu gets About, a separator and Preferences.
        // Their ids reach menuItemSelected like those of the editor's own menus.
        m_AppleMenuItems.addItem(EditorIds::kiBarAbout,
                                 "About " + juce::String::fromUTF8(g_ProductIdentity.szName) + "...");
        m_AppleMenuItems.addSeparator();
        m_AppleMenuItems.addItem(EditorIds::kiBarPreferences, "Preferences...");
        CApplicationMenuBar::GetInstance().SetMainMenu(this, &m_AppleMenuItems);
    }
}

CQELEditorBase::~CQELEditorBase()
{
    // Releasing comes first, so the processor forgets this editor before its parts are torn down.
    // After Detach this does nothing.
    ReleaseFromProcessor();
    stopTimer();
    // This only removes the bar's menus while they are still this editor's; a newer editor that
    // replaced them keeps its own.
    CApplicationMenuBar::ClearMainMenu(this);
    // Deletes every child component, the root container among them.
    deleteAllChildren();
}

void CQELEditorBase::ReleaseFromProcessor()
{
    if (m_pGuardedProcessor != nullptr)
        m_pGuardedProcessor->ReleaseEditor(this);
}

void CQELEditorBase::RegisterWidgetKinds()
{
    m_WidgetFactory.Register(wk_button, &CreateWidgetOf<CQELButton>);
    m_WidgetFactory.Register(wk_combo, &CreateWidgetOf<CQELCombo>);
    m_WidgetFactory.Register(wk_command, &CreateWidgetOf<CQELCommand>);
    m_WidgetFactory.Register(wk_container, &CreateWidgetOf<CQELContainer>);
    m_WidgetFactory.Register(wk_cpuMeter, &CreateWidgetOf<CQELCPUMeter>);
    m_WidgetFactory.Register(wk_label, &CreateWidgetOf<CQELLabel>);
    m_WidgetFactory.Register(wk_programName, &CreateWidgetOf<CQELProgramName>);
    m_WidgetFactory.Register(wk_rotary, &CreateWidgetOf<CQELRotary>);
    m_WidgetFactory.Register(wk_vuMeter, &CreateWidgetOf<CQELVUMeter>);
    m_WidgetFactory.Register(wk_tempo, &CreateWidgetOf<CQELTempo>);
    m_WidgetFactory.Register(wk_polyMeter, &CreateWidgetOf<CQELPolyMeter>);
}

bool CQELEditorBase::LoadFrameworkImages()
{
    bool bAll = true;
    for (const FrameworkImageInfo& info : g_rgFrameworkImages)
    {
        int cbData = 0;
        const void* pData = GetFrameworkImageData(info.iID, &cbData);
        // AddImage is called before the &&, so one failed image does not skip the ones after it;
        // bAll only records that some image failed.
        bAll = AddImage(info.iID, pData, cbData) && bAll;
    }
    return bAll;
}

bool CQELEditorBase::AddImage(int iImageID, const void* pPNGData, int cbSize)
{
    // Null data or a size of zero or less is refused without decoding.
    if (pPNGData == nullptr || cbSize <= 0)
        return false;
    // loadFrom picks the decoder that can read the data; data it cannot read gives an invalid
    // image.
    const juce::Image image = juce::ImageFileFormat::loadFrom(pPNGData, static_cast<size_t>(cbSize));
    jassert(image.isValid());
    if (!image.isValid())
        return false;
    // The image manager is given a heap copy of the decoded image under the id, and its result is
    // passed back.
    const bool bResult = m_ImageManager.AddImage(new juce::Image(image), iImageID);
    jassert(bResult);
    return bResult;
}

CGuiEventQueue* CQELEditorBase::GetGuiEventQueue()
{
    return &m_GuiEventQueue;
}

CImageManager* CQELEditorBase::GetImageManager()
{
    return &m_ImageManager;
}

void CQELEditorBase::ParameterChanged(int, int iIndex, float fPlainValue, float fNormalisedValue)
{
    // The sample offset is dropped. The bindings get the normalised value first, then the product
    // hook sees both forms.
    m_GuiEventListener.ParameterChanged(iIndex, fNormalisedValue);
    OnParameterChanged(iIndex, fPlainValue, fNormalisedValue);
}

void CQELEditorBase::InternalParameterChanged(int iIndex, int cbData, const void* pData, bool, bool)
{
    // The two flags are dropped and the block goes through the three-argument overload.
    InternalParameterChanged(iIndex, cbData, pData);
}

void CQELEditorBase::InternalParameterChanged(int iIndex, int cbData, const void* pData)
{
    // Bound widgets are updated through the listener before the product's hook runs.
    m_GuiEventListener.InternalParameterChanged(iIndex, cbData, pData);
    OnInternalParameterChanged(iIndex, cbData, pData);
}

bool CQELEditorBase::ProgramNameChanged(const char* szProgramName)
{
    // The name is queued rather than set because this may run on any thread; the timer later puts
    // it in the program-name field. Success is always reported.
    m_GuiEventQueue.PushEvent(CreateProgramNameEvent(EditorIds::kiWidgetProgramName, szProgramName));
    return true;
}

void CQELEditorBase::ShowWidget(int iWidgetID, bool bVisible)
{
    m_GuiEventQueue.Post(MakeShowEvent(iWidgetID, bVisible));
}

bool CQELEditorBase::HandleCommand(int iCommand, int iArgument)
{
    bool bHandled = false;
    switch (iCommand)
    {
    case EditorIds::kiWidgetFile:
        bHandled = ShowFileMenu();
        break;
    case EditorIds::kiWidgetProgramList:
        bHandled = ShowProgramMenu();
        break;
    case EditorIds::kiWidgetStoreTo:
        bHandled = ShowStoreToMenu();
        break;
    case EditorIds::kiWidgetOptions:
        bHandled = ShowOptionsMenu();
        break;
    default:
        break;
    }
    // A shown menu may have run a nested loop in which the editor was
    // deleted: a handled command returns without touching it.
    return bHandled || HandleEditorCommand(iCommand, iArgument);
}

bool CQELEditorBase::HandleEditorCommand(int, int)
{
    return false;
}

void CQELEditorBase::OnInternalParameterChanged(int, int, const void*) {}

void CQELEditorBase::OnParameterChanged(int, float, float) {}

bool CQELEditorBase::HandleGuiEvent(GuiEvent* pEvent)
{
    const juce::MessageManagerLock messageLock;
    // A program-name event is performed here instead of by PerformGuiEvent. Its text is read no
    // further than the payload size, so an unterminated payload stays in bounds.
    if (pEvent->get == get_setProgramName)
    {
        if (auto* pName = dynamic_cast<CQELProgramName*>(m_WidgetManager.FindWidget(pEvent->iWidgetID)))
            pName->SetProgramName(ReadUtf8Buffer(GetPayloadText(*pEvent), kGuiEventPayloadSize));
        // Returning false drops the event even when no program-name widget has that id, so it is
        // never retried.
        return false;
    }
    // Every other event goes to the shared performer, whose result decides whether the event stays
    // queued.
    return PerformGuiEvent(*pEvent, m_WidgetManager);
}

bool CQELEditorBase::DispatchGuiEvents(bool bHoldDeferrable)
{
    // The dispatch lock keeps two dispatches from running at once. The qualified call reaches the
    // free function, not this member of the same name.
    const juce::ScopedLock dispatchLock(m_DispatchLock);
    ::DispatchGuiEvents(m_GuiEventQueue, *this, bHoldDeferrable);
    return true;
}

// Deferrable events are performed only on ticks that begin in phase 0; while
// any wait the editor ticks every 25 ms, so they run every fourth tick and
// everything else on every tick. With none waiting it ticks every 100 ms.
void CQELEditorBase::timerCallback()
{
    DispatchGuiEvents(m_iDeferPhase != 0);
    // Example with deferrable events waiting: the phase-0 tick performs them and moves to phase 1,
    // and ticks 1, 2 and 3 hold them before the phase wraps to 0. Once none wait, the phase
    // resets, so an event queued later is performed on the very next tick.
    if (m_GuiEventQueue.HasDeferrableEvents())
    {
        m_iDeferPhase = (m_iDeferPhase + 1) % kDeferPhases;
        startTimer(kDeferredTickMs);
    }
    else
    {
        m_iDeferPhase = 0;
        startTimer(kIdleTickMs);
    }
}

void CQELEditorBase::Detach()
{
    // Widgets lose their interfaces before the editor's own pointers are nulled, so no widget
    // keeps a pointer into the core. Null slots from GetQELWidgetAt are skipped.
    m_WidgetManager.Lock();
    for (int i = 0; i < m_WidgetManager.GetWidgetCount(); ++i)
        if (CQELWidget* pWidget = m_WidgetManager.GetQELWidgetAt(i))
            pWidget->ClearInterfaces();
    m_WidgetManager.Unlock();
    m_pHostParameterChangeNotifier = nullptr;
    m_pInternalParameterChangeNotifier = nullptr;
    m_pGetParameterValue = nullptr;
    m_pCommandHandler = nullptr;
    m_pGetStateValue = nullptr;
    m_pKABStatus = nullptr;
    m_pParameterValueDescriber = nullptr;
    // With this pointer null, later ReleaseFromProcessor calls, the destructor's included, do
    // nothing.
    m_pGuardedProcessor = nullptr;
}

CQELWidget* CQELEditorBase::CreateByKind(int iKind)
{
    // When the factory gives null, no image manager is set and null is returned.
    CQELWidget* pWidget = m_WidgetFactory.Create(iKind);
    if (pWidget != nullptr)
        pWidget->SetImageManager(&m_ImageManager);
    return pWidget;
}

bool CQELEditorBase::SetWidgetInterfaces(CQELWidget* pWidget)
{
    pWidget->SetInterfaces(m_pGetParameterValue, m_pHostParameterChangeNotifier, m_pInternalParameterChangeNotifier,
                           m_pCommandHandler, m_pGetStateValue, m_pParameterValueDescriber, m_pKABStatus);
    return pWidget->RefreshValue();
}

CQELWidget* CQELEditorBase::CreateWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y,
                                         int nWidth, int nHeight, bool bVisible)
{
    const juce::MessageManagerLock messageLock;
    // An unknown kind returns null before anything is added or bound.
    CQELWidget* pWidget = CreateByKind(iKind);
    if (pWidget == nullptr)
        return nullptr;
    pWidget->SetWidgetID(iWidgetID);
    // A widget the manager refuses is deleted here and never bound, so a failed creation leaves no
    // listener entry.
    if (!m_WidgetManager.AddWidget(pWidget, iParentID, x, y, nWidth, nHeight, bVisible))
    {
        delete pWidget;
        return nullptr;
    }
    // The binding is made only once the widget is in the manager.
    if (iParameter != EditorIds::kiParameterUnbound)
        m_GuiEventListener.AddListener(iParameter, iWidgetID);
    // The widget gets the core's interfaces (null after Detach) and refreshes from them; the
    // refresh result is ignored.
    SetWidgetInterfaces(pWidget);
    return pWidget;
}

CQELWidget* CQELEditorBase::CreateVisibleWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y,
                                                int nWidth, int nHeight)
{
    return CreateWidget(iParentID, iKind, iWidgetID, iParameter, x, y, nWidth, nHeight, true);
}

CQELWidget* CQELEditorBase::CreateHiddenWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y,
                                               int nWidth, int nHeight)
{
    return CreateWidget(iParentID, iKind, iWidgetID, iParameter, x, y, nWidth, nHeight, false);
}

void CQELEditorBase::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackgroundColour));
}

void CQELEditorBase::resized()
{
    // The root container fills the editor. The check covers a resize that comes before the toolbar
    // has made the root.
    if (m_pRoot != nullptr)
        m_pRoot->setBounds(0, 0, getWidth(), getHeight());
}
