// The Audio Unit's custom view: it reaches the core and the adapter through
// the unit's private property, shows the core's editor inside a holder on the
// host's pane, keeps the pane the editor's size, feeds the editor mouse moves
// from a timer and passes the editor's gestures on to the host's listener.
#pragma once

#include "Velto/audiounit/layer/AUCarbonViewBase.h"
#include "qel/core/CQELAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class JuceAU;

// The editor's parent on the host's pane: draws nothing, and gives its one
// child its whole area.
class JuceAUComponentHolder : public juce::Component
{
public:
    void paint(juce::Graphics&) override {}
    void resized() override;
};

class JuceAUView : public AUCarbonViewBase,
                   public juce::ComponentListener,
                   public juce::MouseListener,
                   public juce::Timer
{
public:
    explicit JuceAUView(ComponentInstance instance);
    ~JuceAUView() override;

    OSStatus CreateUI(float fX, float fY) override;
    void componentMovedOrResized(juce::Component& component, bool bWasMoved, bool bWasResized) override;
    void timerCallback() override;
    void mouseMove(const juce::MouseEvent& event) override;

    // The adapter is closing: let go of the editor and forget the core and
    // the adapter. The view can build nothing afterwards.
    void UnitClosing();

    // Whether the timer sends a mouse move: the mouse moved since the last
    // look and no button is down.
    static bool ShouldFeedMouseMove(juce::Point<int> last, juce::Point<int> now, juce::ModifierKeys modifiers);

    // The smallest size the view gives the host's pane.
    static constexpr int kcMinimumPaneSize = 32;
    static constexpr int kmsMouseFeed = 20;

    juce::AudioProcessorEditor* GetEditor() const { return m_pEditor.get(); }
    JuceAUComponentHolder* GetHolder() const { return m_pHolder.get(); }
    CQELAudioProcessor* GetCore() const { return m_pCore; }

private:
    void DeleteEditor();

    CQELAudioProcessor* m_pCore = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> m_pEditor;
    std::unique_ptr<JuceAUComponentHolder> m_pHolder;
    bool m_bRecursiveResize = false;
    juce::Point<int> m_lastMousePosition;
    JuceAU* m_pAdapter = nullptr;
    bool m_bUnitClosed = false;
};
