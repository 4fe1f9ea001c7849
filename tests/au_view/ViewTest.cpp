// The Audio Unit's view on a display, with the product's core: built on the
// host's pane, resized, rebuilt, shared between two views, and closed before
// and after its unit.
#include "au/CoreUnitHost.h"
#include "au_layer/TestEffect.h"

#include "Velto/audiounit/CAUInstanceRegistry.h"
#include "Velto/audiounit/JuceAUView.h"
#include "qel/core/IHostParameterChangeNotifier.h"

#include <X11/Xlib.h>

#include <atomic>
#include <thread>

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
