// Widget registry, natural sizes and the kind map.
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELCPUMeter.h"
#include "qel/widget/CQELCombo.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELLabel.h"
#include "qel/widget/CQELPolyMeter.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/CWidgetFactory.h"
#include "qel/widget/CWidgetManager.h"
#include "qel/widget/WidgetKind.h"

#include "FakeCore.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A fixture with a 400 × 300 root container of ID 100000 already registered. Add creates a widget,
// gives it an ID and registers it under a parent with the given bounds.
struct Registry : public ::testing::Test
{
    Registry()
    {
        root.SetWidgetID(100000);
        root.setBounds(0, 0, 400, 300);
        widgets.AddWidget(&root, 0, 0, 0, 400, 300, true);
    }
    template <typename T>
    T* Add(int iWidgetID, int iParentID, int x, int y, int w, int h, bool bVisible = true)
    {
        auto* pWidget = new T;
        pWidget->SetWidgetID(iWidgetID);
        widgets.AddWidget(pWidget, iParentID, x, y, w, h, bVisible);
        return pWidget;
    }
    CQELContainer root;
    CWidgetManager widgets;
};
} // namespace

TEST_F(Registry, NaturalSizesReplaceWhateverTheCreatorAsks)
{
    // Kinds with a non-zero natural size keep that size whatever size is asked for; kinds listed
    // as 0 × 0 take the asked size as given.
    const struct
    {
        const char* szName;
        std::function<CQELWidget*()> create;
        int nWidth, nHeight;
    } cases[] = {
        {"rotary", [] { return new CQELRotary; }, 48, 68},    {"button", [] { return new CQELButton; }, 23, 23},
        {"combo", [] { return new CQELCombo; }, 67, 16},      {"vu", [] { return new CQELVUMeter; }, 5, 63},
        {"cpu", [] { return new CQELCPUMeter; }, 26, 11},     {"poly", [] { return new CQELPolyMeter; }, 35, 18},
        {"container", [] { return new CQELContainer; }, 0, 0}, {"command", [] { return new CQELCommand; }, 0, 0},
        {"label", [] { return new CQELLabel; }, 0, 0},
    };
    for (const auto& c : cases)
    {
        for (const int iAsked : {0, 100})
        {
            // Each kind is tried with asks of 0 and 100, both at position (7, 9), which must be
            // kept either way.
            auto* pWidget = c.create();
            widgets.AddWidget(pWidget, 100000, 7, 9, iAsked, iAsked, true);
            const bool bOwn = c.nWidth != 0;
            EXPECT_EQ(pWidget->getBounds(),
                      juce::Rectangle<int>(7, 9, bOwn ? c.nWidth : iAsked, bOwn ? c.nHeight : iAsked))
                << c.szName << " asked " << iAsked;
        }
    }
}

TEST_F(Registry, PlacesChildrenOnTopOfEarlierSiblingsAndFindsTheFirstOfAnId)
{
    // Two children share ID 0. The second is hidden and, being added later, sits above the first
    // at child index 1.
    auto* pBar = Add<CQELContainer>(100001, 100000, 1, 1, 200, 22);
    auto* pFirst = Add<CQELContainer>(0, 100001, 10, 0, 20, 20);
    auto* pSecond = Add<CQELContainer>(0, 100001, 15, 0, 20, 20, false);
    EXPECT_EQ(pFirst->getParentComponent(), pBar);
    EXPECT_TRUE(pFirst->isVisible());
    EXPECT_FALSE(pSecond->isVisible());
    EXPECT_EQ(pBar->getIndexOfChildComponent(pSecond), 1);
    // FindWidget returns the first registered widget with an ID, and nullptr for an ID never
    // registered.
    EXPECT_EQ(widgets.FindWidget(0), pFirst);
    EXPECT_EQ(widgets.FindWidget(100001), pBar);
    EXPECT_EQ(widgets.FindWidget(5), nullptr);

    // The count includes the root: root, bar and both children make four, indexed in registration
    // order. Indexes outside 0..3 give nullptr.
    EXPECT_EQ(widgets.GetWidgetCount(), 4);
    EXPECT_EQ(widgets.GetWidgetAt(0), &root);
    EXPECT_EQ(widgets.GetWidgetAt(3), pSecond);
    EXPECT_EQ(widgets.GetWidgetAt(-1), nullptr);
    EXPECT_EQ(widgets.GetWidgetAt(4), nullptr);
    // A null widget is refused and leaves the count unchanged.
    EXPECT_FALSE(widgets.AddWidget(nullptr, 100000, 0, 0, 1, 1, true));
    EXPECT_EQ(widgets.GetWidgetCount(), 4);
}

TEST(WidgetRegistry, AWidgetUnderAnUnknownParentStaysFindableUnplacedAndGoesWithTheRegistry)
{
    auto widgets = std::make_unique<CWidgetManager>();
    auto* pOrphan = new CQELRotary;
    pOrphan->SetWidgetID(12);
    // Parent 555 is not registered, so the knob is kept in the table but never placed or shown.
    widgets->AddWidget(pOrphan, 555, 3, 4, 0, 0, true);
    EXPECT_EQ(widgets->FindWidget(12), pOrphan);
    EXPECT_EQ(pOrphan->getParentComponent(), nullptr);
    EXPECT_FALSE(pOrphan->isVisible());
    // A SafePointer turns null when its component is deleted, which shows below whether the
    // registry deleted each widget.
    const juce::Component::SafePointer<juce::Component> orphan(pOrphan);

    // One that an owner took in meanwhile is left to that owner.
    auto* pAdopted = new CQELLabel;
    pAdopted->SetWidgetID(13);
    widgets->AddWidget(pAdopted, 556, 0, 0, 1, 1, true);
    auto owner = std::make_unique<CQELContainer>();
    // The label gets a real parent after registration, and the registry must then leave deleting
    // it to that owner.
    owner->addAndMakeVisible(pAdopted);
    const juce::Component::SafePointer<juce::Component> adopted(pAdopted);

    // Destroying the registry deletes the orphan but not the adopted label, which goes only with
    // its owner.
    widgets.reset();
    EXPECT_EQ(orphan.getComponent(), nullptr);
    EXPECT_NE(adopted.getComponent(), nullptr);
    owner.reset();
    EXPECT_EQ(adopted.getComponent(), nullptr);
}

TEST(WidgetFactory, FirstRegistrationWinsAndUnknownKindsGiveNothing)
{
    CWidgetFactory factory;
    // The second registration for wk_container is ignored, so Create still gives a container, not
    // a label.
    factory.Register(wk_container, []() -> CQELWidget* { return new CQELContainer; });
    factory.Register(wk_container, []() -> CQELWidget* { return new CQELLabel; });
    factory.Register(wk_rotary, []() -> CQELWidget* { return new CQELRotary; });
    std::unique_ptr<CQELWidget> container(factory.Create(wk_container));
    EXPECT_NE(dynamic_cast<CQELContainer*>(container.get()), nullptr);
    std::unique_ptr<CQELWidget> knob(factory.Create(wk_rotary));
    EXPECT_NE(dynamic_cast<CQELRotary*>(knob.get()), nullptr);
    // Kind 11 and wk_label were never registered, so both give nullptr.
    EXPECT_EQ(factory.Create(11), nullptr);
    EXPECT_EQ(factory.Create(wk_label), nullptr);
}

TEST(WidgetBase, ClearedInterfacesLeaveAClickedWidgetSendingNothing)
{
    FakeCore core;
    CQELRotary knob;
    knob.setBounds(0, 0, 48, 68);
    knob.SetParameterIndex(4);
    EXPECT_TRUE(knob.getWantsKeyboardFocus());
    core.Attach(knob);
    // After ClearInterfaces, a press, drag, release and wheel notch on the knob must make no calls
    // to the core at all.
    knob.ClearInterfaces();
    knob.mouseDown(MouseAt(knob, 10, 10));
    knob.mouseDrag(MouseAt(knob, 10, 0));
    knob.mouseUp(MouseAt(knob, 10, 0));
    knob.mouseWheelMove(MouseAt(knob, 10, 0), Wheel(0.0f, kLinuxWheelNotch));
    EXPECT_TRUE(core.Calls().empty());
}
