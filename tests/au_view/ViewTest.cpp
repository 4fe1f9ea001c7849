// The Audio Unit's view on a display, with the product's core: built on the
// host's pane, resized, rebuilt, shared between two views, and closed before
// and after its unit.
#include "au/CoreUnitHost.h"
#include "au_layer/TestEffect.h"

#include "Velto/audiounit/CAUInstanceRegistry.h"
#include "Velto/audiounit/JuceAUView.h"
#include "qel/core/IHostParameterChangeNotifier.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// A bare X server with no window manager answers some of JUCE's requests
// with errors that a desktop would not give; ignore them as JUCE's own
// applications do.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class ViewTest : public CoreUnitHost
{
protected:
    ViewTest()
    {
        XSetErrorHandler(&IgnoreXError);
        m_unit = OpenUnit();
    }

    void SetUp() override
    {
        // The view needs a display (the test runs under xvfb-run).
        Display* pDisplay = XOpenDisplay(nullptr);
        if (pDisplay == nullptr)
            GTEST_SKIP() << "no X display";
        XCloseDisplay(pDisplay);
    }

    ~ViewTest() override
    {
        for (ComponentInstance view : m_vViews)
            EXPECT_EQ(CloseComponent(view), kAUNoErr);
        if (m_unit != nullptr)
        {
            EXPECT_EQ(CloseComponent(m_unit), kAUNoErr);
        }
        EXPECT_EQ(CAUInstanceRegistry::GetUnitCount() + CAUInstanceRegistry::GetViewCount(), 0);
        EXPECT_TRUE(juce::MessageManager::getInstanceWithoutCreating() == nullptr);
    }

    JuceAUView* OpenView(ComponentInstance& view)
    {
        EXPECT_EQ(OpenComponent(&VeltoAUViewEntry, ComponentDescription{}, &view), kAUNoErr);
        m_vViews.push_back(view);
        return static_cast<JuceAUView*>(static_cast<ComponentBase*>(view->pStorage));
    }

    void CloseView(ComponentInstance view)
    {
        m_vViews.erase(std::remove(m_vViews.begin(), m_vViews.end(), view), m_vViews.end());
        EXPECT_EQ(CloseComponent(view), kAUNoErr);
    }

    static void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    JuceAU* Adapter() const { return static_cast<JuceAU*>(static_cast<ComponentBase*>(m_unit->pStorage)); }

    ComponentInstance m_unit = nullptr;
    std::vector<ComponentInstance> m_vViews;
    HostPane m_pane{0, 0, 0, nullptr, nullptr};
};
}

TEST_F(ViewTest, ShowsTheEditorOnThePaneAtItsSize)
{
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 10.0f, 20.0f), kAUNoErr);
    Pump();
    CQELAudioProcessor* pCore = Adapter()->GetCore();
    ASSERT_NE(pView->GetEditor(), nullptr);
    EXPECT_EQ(pView->GetCore(), pCore);
    EXPECT_EQ(pCore->getActiveEditor(), pView->GetEditor());
    EXPECT_EQ(Adapter()->GetAttachedView(), pView);
    EXPECT_EQ(m_pane.iWidth, 712);
    EXPECT_EQ(m_pane.iHeight, 572);
    JuceAUComponentHolder* pHolder = pView->GetHolder();
    ASSERT_NE(pHolder, nullptr);
    EXPECT_TRUE(pHolder->isOnDesktop());
    ASSERT_NE(pHolder->getPeer(), nullptr);
    EXPECT_NE(pHolder->getPeer()->getNativeHandle(), nullptr);
    EXPECT_EQ(pHolder->getBounds(), juce::Rectangle<int>(10, 20, 712, 572));
    EXPECT_EQ(pView->GetEditor()->getBounds(), juce::Rectangle<int>(0, 0, 712, 572));
    EXPECT_EQ(pView->GetEditor()->getParentComponent(), pHolder);
    EXPECT_TRUE(pView->isTimerRunning());
    EXPECT_EQ(pView->getTimerInterval(), JuceAUView::kmsMouseFeed);

    // A small editor makes the pane no smaller than 32 on a side.
    pView->GetEditor()->setSize(20, 40);
    EXPECT_EQ(m_pane.iWidth, 32);
    EXPECT_EQ(m_pane.iHeight, 40);
    EXPECT_EQ(pHolder->getWidth(), 32);
    EXPECT_EQ(pHolder->getHeight(), 40);
    EXPECT_EQ(pView->GetEditor()->getBounds(), juce::Rectangle<int>(0, 0, 32, 40));

    CloseView(view);
    EXPECT_EQ(pCore->getActiveEditor(), nullptr);
    EXPECT_EQ(Adapter()->GetAttachedView(), nullptr);
}

TEST_F(ViewTest, TheEditorIsEmbeddedInTheHostsNativeWindow)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(pDisplay, nullptr);
    const Window parent = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(pDisplay, parent);
    XSync(pDisplay, False);
    HostPane pane{uintptr_t(parent), 0, 0, nullptr, nullptr};
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &pane, 5.0f, 6.0f), kAUNoErr);
    Pump();
    ASSERT_NE(pView->GetHolder()->getPeer(), nullptr);
    const auto holderWindow = Window(reinterpret_cast<uintptr_t>(pView->GetHolder()->getPeer()->getNativeHandle()));
    Window root = 0, holderParent = 0;
    Window* pChildren = nullptr;
    unsigned int cChildren = 0;
    ASSERT_NE(XQueryTree(pDisplay, holderWindow, &root, &holderParent, &pChildren, &cChildren), 0);
    if (pChildren != nullptr)
        XFree(pChildren);
    EXPECT_EQ(holderParent, parent);
    EXPECT_EQ(pane.iWidth, 712);
    CloseView(view);
    XDestroyWindow(pDisplay, parent);
    XCloseDisplay(pDisplay);
}

TEST_F(ViewTest, BuildingAgainReplacesTheEditorAndASecondViewBuildsNothing)
{
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 0.0f, 0.0f), kAUNoErr);
    juce::Component::SafePointer<juce::Component> pFirst(pView->GetEditor());
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 0.0f, 0.0f), kAUNoErr);
    Pump();
    EXPECT_EQ(pFirst, nullptr);  // deleted
    ASSERT_NE(pView->GetEditor(), nullptr);
    EXPECT_EQ(Adapter()->GetCore()->getActiveEditor(), pView->GetEditor());
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 1);

    ComponentInstance second = nullptr;
    JuceAUView* pSecond = OpenView(second);
    HostPane otherPane{0, 0, 0, nullptr, nullptr};
    EXPECT_EQ(AUViewCreate(second, m_unit, &otherPane, 0.0f, 0.0f), kAUNoErr);
    EXPECT_EQ(pSecond->GetEditor(), nullptr);
    EXPECT_EQ(otherPane.iWidth, 0);
    EXPECT_EQ(Adapter()->GetCore()->getActiveEditor(), pView->GetEditor());
    CloseView(second);
    EXPECT_EQ(Adapter()->GetCore()->getActiveEditor(), pView->GetEditor());
}

TEST_F(ViewTest, AUnitClosedUnderAnOpenViewLeavesTheViewSafe)
{
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 0.0f, 0.0f), kAUNoErr);
    Pump();
    ComponentInstance unit = m_unit;
    m_unit = nullptr;
    ASSERT_EQ(CloseComponent(unit), kAUNoErr);
    // The view let go of the editor and the core; JUCE stays up for it.
    EXPECT_EQ(pView->GetEditor(), nullptr);
    EXPECT_EQ(pView->GetHolder(), nullptr);
    EXPECT_EQ(pView->GetCore(), nullptr);
    EXPECT_FALSE(pView->isTimerRunning());
    EXPECT_TRUE(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 0);
    Pump();
    // It builds nothing any more.
    EXPECT_NE(AUViewCreate(view, reinterpret_cast<ComponentInstance>(&m_pane), &m_pane, 0.0f, 0.0f), kAUNoErr);
    CloseView(view);
}

TEST_F(ViewTest, ClosingTheViewWaitsWhileAnotherThreadUsesTheEditor)
{
    ComponentInstance view = nullptr;
    OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 0.0f, 0.0f), kAUNoErr);
    CQELAudioProcessor* pCore = Adapter()->GetCore();
    std::atomic<bool> bInside{false};
    std::atomic<bool> bLeft{false};
    std::thread user([&] {
        pCore->BeginEditorUse();
        bInside = true;
        juce::Thread::sleep(60);
        bLeft = true;
        pCore->EndEditorUse();
    });
    while (!bInside)
        juce::Thread::yield();
    CloseView(view);
    // The editor was let go only after the other thread left the guard.
    EXPECT_TRUE(bLeft);
    EXPECT_EQ(pCore->getActiveEditor(), nullptr);
    user.join();
}

TEST_F(ViewTest, AUnitThatIsNotOursGetsAnError)
{
    ComponentInstance other = nullptr;
    ASSERT_EQ(OpenComponent(&CTestEffect::Entry, CTestEffect::kDescription, &other), kAUNoErr);
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    EXPECT_NE(AUViewCreate(view, other, &m_pane, 0.0f, 0.0f), kAUNoErr);
    EXPECT_EQ(pView->GetEditor(), nullptr);
    EXPECT_EQ(m_pane.iWidth, 0);
    EXPECT_EQ(CloseComponent(other), kAUNoErr);
}

TEST_F(ViewTest, GesturesReachTheHostsViewListener)
{
    ComponentInstance view = nullptr;
    OpenView(view);
    auto* pNotifier = dynamic_cast<IHostParameterChangeNotifier*>(Adapter()->GetCore());
    ASSERT_NE(pNotifier, nullptr);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 0.0f, 0.0f), kAUNoErr);
    pNotifier->BeginParameterChangeGesture(4);  // no listener yet: nothing
    pNotifier->EndParameterChangeGesture(4);

    struct Event
    {
        void* pUnit;
        AudioUnitParameter parameter;
        int32_t iEvent;
    };
    std::vector<Event> events;
    ASSERT_EQ(AUViewSetEventListener(
                  view,
                  [](void* pUser, void* pUnit, const AudioUnitParameter* p, int32_t iEvent, const void* pData) {
                      EXPECT_EQ(pData, nullptr);
                      static_cast<std::vector<Event>*>(pUser)->push_back({pUnit, *p, iEvent});
                  },
                  &events),
              kAUNoErr);
    pNotifier->BeginParameterChangeGesture(7);
    pNotifier->EndParameterChangeGesture(7);
    ASSERT_EQ(events.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(events[size_t(i)].iEvent, i == 0 ? kAUViewEventMouseDownInControl : kAUViewEventMouseUpInControl);
        EXPECT_EQ(events[size_t(i)].pUnit, m_unit);
        EXPECT_EQ(events[size_t(i)].parameter.pAudioUnit, m_unit);
        EXPECT_EQ(events[size_t(i)].parameter.uId, 7u);
        EXPECT_EQ(events[size_t(i)].parameter.uScope, kAUScopeGlobal);
        EXPECT_EQ(events[size_t(i)].parameter.uElement, 0u);
    }
}

namespace
{
// Where the mouse moves reached: the screen positions of the moves a
// component (or, as a listener, a component and its children) received.
struct MoveRecorder : juce::MouseListener
{
    void mouseMove(const juce::MouseEvent& event) override { vMoves.push_back(event.getScreenPosition()); }
    std::vector<juce::Point<int>> vMoves;
};

// A plain window of the test's own on the desktop.
struct ProbeWindow : juce::Component
{
    void mouseMove(const juce::MouseEvent& event) override { moves.mouseMove(event); }
    MoveRecorder moves;
};

// Records the moves that reach a component and its children while it lives.
struct ListeningTo
{
    ListeningTo(juce::Component& component, MoveRecorder& recorder) : pComponent(&component), pRecorder(&recorder)
    {
        component.addMouseListener(&recorder, true);
    }
    ~ListeningTo()
    {
        if (pComponent != nullptr)
            pComponent->removeMouseListener(pRecorder);
    }
    juce::Component::SafePointer<juce::Component> pComponent;
    MoveRecorder* pRecorder;
};

// Holds and lets go of the left button through the X server's test extension,
// so that the button state the view asks for is the server's own; lets go
// when it closes.
class CTestButton
{
public:
    CTestButton() : m_pDisplay(XOpenDisplay(nullptr))
    {
        int iEvent = 0, iError = 0, iMajor = 0, iMinor = 0;
        m_bUsable = m_pDisplay != nullptr && XTestQueryExtension(m_pDisplay, &iEvent, &iError, &iMajor, &iMinor);
    }
    ~CTestButton()
    {
        if (m_bUsable)
            Set(false);
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    bool IsUsable() const { return m_bUsable; }
    void Set(bool bDown)
    {
        XTestFakeButtonEvent(m_pDisplay, 1, bDown ? True : False, CurrentTime);
        XSync(m_pDisplay, False);
    }

private:
    Display* m_pDisplay;
    bool m_bUsable;
};
}  // namespace

// The timer's feed, run by calling the view's timer as the 20 ms timer does:
// a tick after the mouse moved sends one move to the topmost showing desktop
// window under it (the editor's holder, or a window above it), a tick with the
// mouse where it was sends none, and none is sent while a button is down
// (a drag), nor after it at the spot where the drag ended. A move the holder
// hears restarts the 20 ms timer and counts as seen.
TEST_F(ViewTest, TheTimerFeedsMovesToTheTopmostWindowUnderTheMouse)
{
    CTestButton button;
    if (!button.IsUsable())
        GTEST_SKIP() << "the X server has no test extension";
    ComponentInstance view = nullptr;
    JuceAUView* pView = OpenView(view);
    ASSERT_EQ(AUViewCreate(view, m_unit, &m_pane, 10.0f, 20.0f), kAUNoErr);
    Pump();
    juce::AudioProcessorEditor* pEditor = pView->GetEditor();
    ASSERT_NE(pEditor, nullptr);
    ProbeWindow probe;
    probe.setBounds(300, 300, 50, 50);
    probe.addToDesktop(0);
    probe.setVisible(true);
    Pump();
    ASSERT_TRUE(probe.isShowing());
    // From here on nothing runs the message loop, so the moves the X server
    // reports wait in its queue: all the windows hear is the timer's feed.
    MoveRecorder editorMoves;
    const ListeningTo listening(*pEditor, editorMoves);
    probe.moves.vMoves.clear();

    struct Step
    {
        const char* szWhat;
        juce::Point<int> mouse;
        bool bButtonDown;
        bool bProbeShown;
        int cEditorMoves;  // moves the editor has had after the tick
        int cProbeMoves;
    };
    const Step steps[] = {
        {"over the editor", {110, 120}, false, true, 1, 0},
        {"not moved", {110, 120}, false, true, 1, 0},
        {"moved by a pixel", {111, 120}, false, true, 2, 0},
        {"outside every window", {900, 800}, false, true, 2, 0},
        {"over the window above the editor", {310, 310}, false, true, 2, 1},
        {"dragging over it", {320, 320}, true, true, 2, 1},
        {"the drag ended where the mouse is", {320, 320}, false, true, 2, 1},
        {"the window above hidden", {321, 320}, false, false, 3, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.szWhat);
        probe.setVisible(step.bProbeShown);
        juce::Desktop::setMousePosition(step.mouse);
        button.Set(step.bButtonDown);
        ASSERT_EQ(juce::Desktop::getMousePosition(), step.mouse);
        pView->timerCallback();
        ASSERT_EQ(static_cast<int>(editorMoves.vMoves.size()), step.cEditorMoves);
        ASSERT_EQ(static_cast<int>(probe.moves.vMoves.size()), step.cProbeMoves);
    }
    EXPECT_EQ(editorMoves.vMoves, (std::vector<juce::Point<int>>{{110, 120}, {111, 120}, {321, 320}}));
    EXPECT_EQ(probe.moves.vMoves, (std::vector<juce::Point<int>>{{310, 310}}));
    EXPECT_TRUE(pView->isTimerRunning());
    EXPECT_EQ(pView->getTimerInterval(), JuceAUView::kmsMouseFeed);

    // A move the holder hears (Carbon hosts deliver some): the timer starts
    // again at 20 ms and the position counts as seen.
    pView->stopTimer();
    juce::Desktop::setMousePosition({200, 200});
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent heard(source, {190.0f, 180.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, pView->GetHolder(),
                                 pView->GetHolder(), juce::Time::getCurrentTime(), {190.0f, 180.0f},
                                 juce::Time::getCurrentTime(), 0, false);
    pView->mouseMove(heard);
    EXPECT_TRUE(pView->isTimerRunning());
    EXPECT_EQ(pView->getTimerInterval(), JuceAUView::kmsMouseFeed);
    pView->timerCallback();
    EXPECT_EQ(editorMoves.vMoves.size(), 3u);

}

TEST(ViewMouseFeed, MovesAreFedOnlyWhenTheMouseMovedWithNoButtonDown)
{
    using juce::ModifierKeys;
    struct Case
    {
        juce::Point<int> last, now;
        int iModifiers;
        bool bFeed;
    };
    const Case cases[] = {
        {{5, 5}, {6, 5}, 0, true},
        {{5, 5}, {5, 5}, 0, false},
        {{5, 5}, {9, 9}, ModifierKeys::leftButtonModifier, false},
        {{5, 5}, {9, 9}, ModifierKeys::rightButtonModifier, false},
        {{5, 5}, {9, 9}, ModifierKeys::middleButtonModifier, false},
        {{5, 5}, {9, 9}, ModifierKeys::shiftModifier, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JuceAUView::ShouldFeedMouseMove(c.last, c.now, ModifierKeys(c.iModifiers)), c.bFeed)
            << c.now.toString() << " " << c.iModifiers;
}
