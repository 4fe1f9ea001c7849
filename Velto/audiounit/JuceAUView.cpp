/*
 * Hosts a JUCE editor inside an Audio Unit's Carbon view pane. On its first CreateUI the view
 * reads the core and the adapter from the unit's private property and attaches itself to the
 * adapter. It then builds the core's editor, wraps it in a holder component placed on the host's
 * native window, and sizes the pane to match. Editor resizes flow back to the pane through
 * componentMovedOrResized, and a timer turns polled mouse positions into synthetic mouse moves.
 * UnitClosing or the destructor releases the editor and drops the core.
 */
#include "Velto/audiounit/JuceAUView.h"

#include "Velto/audiounit/CAUInstanceRegistry.h"
#include "Velto/audiounit/JuceAU.h"

// The holder follows its single child: whenever the holder is resized, child 0 is stretched to
// cover it, so setting the holder's size also resizes the editor.
void JuceAUComponentHolder::resized()
{
    if (juce::Component* pChild = getChildComponent(0))
        pChild->setBounds(0, 0, getWidth(), getHeight());
}

// Registered with CAUInstanceRegistry here and removed as the destructor's last step, so the view
// stays registered for its whole lifetime.
JuceAUView::JuceAUView(ComponentInstance instance) : AUCarbonViewBase(instance, 0.1f)
{
    CAUInstanceRegistry::AddView(this);
}

JuceAUView::~JuceAUView()
{
    // Detaching first means the adapter can no longer call UnitClosing on this view while the
    // editor is being torn down.
    if (m_pAdapter != nullptr)
        m_pAdapter->DetachView(this);
    // Open popup menus are dismissed before the editor is deleted; the assert expects that no
    // modal component remains after that.
    juce::PopupMenu::dismissAllActiveMenus();
    jassert(juce::Component::getCurrentlyModalComponent() == nullptr);
    DeleteEditor();
    stopTimer();
    CAUInstanceRegistry::RemoveView(this);
}

OSStatus JuceAUView::CreateUI(float fX, float fY)
{
    // Set by UnitClosing, after which the core and adapter pointers are null, so nothing is built.
    if (m_bUnitClosed)
        return kAUErrInvalidProperty;
    // The core and adapter are fetched only once; later CreateUI calls reuse the stored pointers.
    if (m_pCore == nullptr)
    {
        JuceAUCoreAndAdapter both{};
        uint32_t cb = sizeof both;
        OSStatus result = AudioUnitGetProperty(GetEditAudioUnit(), kJuceAUPropertyCoreAndAdapter, kAUScopeGlobal, 0,
                                               &both, &cb);
        // A unit that is not ours, or ours without a core: the host shows its
        // own view instead.
        if (result != kAUNoErr)
            return result;
        // The property must fill the whole struct and supply both pointers; a short answer or a
        // null pointer is refused.
        if (cb != sizeof both || both.pCore == nullptr || both.pAdapter == nullptr)
            return kAUErrInvalidProperty;
        m_pCore = both.pCore;
        m_pAdapter = both.pAdapter;
        m_pAdapter->AttachView(this);
    }
    // Another view shows the editor.
    if (m_pCore->getActiveEditor() != nullptr && m_pCore->getActiveEditor() != m_pEditor.get())
        return kAUNoErr;

    // This view may rebuild: any editor and holder it held earlier are released first, so a second
    // CreateUI replaces them rather than stacking a new one on top.
    juce::PopupMenu::dismissAllActiveMenus();
    jassert(juce::Component::getCurrentlyModalComponent() == nullptr);
    DeleteEditor();

    // The view owns what createEditorIfNeeded returns and hands it back through ReleaseEditor in
    // DeleteEditor.
    m_pEditor.reset(m_pCore->createEditorIfNeeded());
    if (m_pEditor == nullptr)
        return kAUErrUnknownFailure;
    // The editor's own size is read before it is parented, so the holder and the pane both take
    // that size.
    const int cxEditor = m_pEditor->getWidth();
    const int cyEditor = m_pEditor->getHeight();
    m_pEditor->setOpaque(true);
    m_pEditor->setVisible(true);

    m_pHolder = std::make_unique<JuceAUComponentHolder>();
    m_pHolder->addAndMakeVisible(m_pEditor.get());
    m_pHolder->setOpaque(true);
    m_pHolder->setVisible(true);
    // The host's float origin is truncated toward zero, for example 10.7 becomes 10.
    m_pHolder->setBounds(int(fX), int(fY), cxEditor, cyEditor);
    HostPane* pPane = GetCarbonPane();
    // The holder becomes a native child of the host's window, taken from the Carbon pane.
    m_pHolder->addToDesktop(0, reinterpret_cast<void*>(pPane->uNativeWindow));

    SizeControl(pPane, cxEditor, cyEditor);
    m_pEditor->addComponentListener(this);
    m_pHolder->addMouseListener(this, true);
    // Mouse polling starts only once the editor is on screen.
    startTimer(kmsMouseFeed);
    return kAUNoErr;
}

void JuceAUView::componentMovedOrResized(juce::Component&, bool, bool bWasResized)
{
    // SizeControl and setSize below resize the holder, which resizes the editor again and
    // re-enters this listener; the flag ends that loop. Moves that are not resizes are ignored.
    if (m_bRecursiveResize || m_pEditor == nullptr || !bWasResized)
        return;
    const juce::ScopedValueSetter<bool> recursive(m_bRecursiveResize, true);
    int cx = m_pEditor->getWidth();
    int cy = m_pEditor->getHeight();
    // Both sides are clamped to at least kcMinimumPaneSize: an editor of 20 x 500 gives a pane and
    // holder of 32 x 500.
    if (cx <= kcMinimumPaneSize)
        cx = kcMinimumPaneSize;
    if (cy <= kcMinimumPaneSize)
        cy = kcMinimumPaneSize;
    SizeControl(GetCarbonPane(), cx, cy);
    if (m_pHolder != nullptr && (m_pHolder->getWidth() != cx || m_pHolder->getHeight() != cy))
        m_pHolder->setSize(cx, cy);
    // The holder's resized already sets the child's bounds; this also keeps the editor pinned to
    // the holder's origin.
    m_pEditor->setTopLeftPosition(0, 0);
}

bool JuceAUView::ShouldFeedMouseMove(juce::Point<int> last, juce::Point<int> now, juce::ModifierKeys modifiers)
{
    // The move is skipped while any button is held.
    return now != last && !modifiers.isAnyMouseButtonDown();
}

void JuceAUView::timerCallback()
{
    // Nothing is sent until the position differs from the last one recorded, whether it came from
    // the timer or from mouseMove.
    if (m_pEditor == nullptr)
        return;
    const juce::Point<int> position = juce::Desktop::getMousePosition();
    const juce::Point<int> last = m_lastMousePosition;
    if (position == last)
        return;
    // Recorded before the button check, so a position seen during a drag is not sent again once
    // the button is released.
    m_lastMousePosition = position;
    if (!ShouldFeedMouseMove(last, position, juce::ModifierKeys::getCurrentModifiersRealtime()))
        return;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    // Walks the desktop components from the highest index down and sends the event to the first
    // one that is showing and contains the point.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        juce::Component* pComponent = desktop.getComponent(i);
        juce::ComponentPeer* pPeer = pComponent != nullptr ? pComponent->getPeer() : nullptr;
        if (pPeer == nullptr || !pComponent->isShowing()
            || !pComponent->contains(pComponent->getLocalPoint(nullptr, position)))
            continue;
        // A plain mouse event at the current time, in the peer's local coordinates, carrying the
        // current modifiers.
        pPeer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                pPeer->globalToLocal(position.toFloat()), juce::ModifierKeys::currentModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        break;
    }
}

void JuceAUView::mouseMove(const juce::MouseEvent&)
{
    // A real move inside the holder's tree records the position so the timer does not repeat it,
    // and restarting the timer delays the next poll.
    m_lastMousePosition = juce::Desktop::getMousePosition();
    startTimer(kmsMouseFeed);
}

void JuceAUView::UnitClosing()
{
    // The editor is deleted while m_pCore is still set, so ReleaseEditor still reaches the core;
    // only after that are the pointers cleared.
    DeleteEditor();
    stopTimer();
    m_pCore = nullptr;
    m_pAdapter = nullptr;
    m_bUnitClosed = true;
}

void JuceAUView::DeleteEditor()
{
    if (m_pEditor != nullptr)
    {
        // The listener is removed before the reset so the editor's destruction does not call back
        // into this view. The editor goes before its holder.
        m_pEditor->removeComponentListener(this);
        if (m_pCore != nullptr)
            m_pCore->ReleaseEditor(m_pEditor.get());
        m_pEditor.reset();
    }
    if (m_pHolder != nullptr)
    {
        m_pHolder->removeMouseListener(this);
        m_pHolder.reset();
    }
}
