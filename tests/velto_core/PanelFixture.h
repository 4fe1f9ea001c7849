// The product's plug-in core with its real editor open, as a host holds it:
// widgets looked up by id, GUI events performed on request, the panel painted
// into an image and the engine run on a constant input.
#pragma once

#include "CQELEditor.h"
#include "qel/core/CoreFixture.h"

#include "Velto/editor/PanelLayout.h"
#include "qel/widget/CQELRotary.h"

class PanelFixture : public CoreFixture
{
protected:
    PanelFixture();
    ~PanelFixture() override;

    CQELEditor& OpenEditor();
    void CloseEditor();

    template <typename T = juce::Component>
    T* Find(int iWidgetID)
    {
        return dynamic_cast<T*>(m_pEditor->GetWidgetManager().FindWidget(iWidgetID));
    }
    // Performs every queued GUI event, as the editor's next tick does.
    void Dispatch() { m_pEditor->DispatchGuiEvents(false); }
    juce::Image Snapshot() { return m_pEditor->createComponentSnapshot(m_pEditor->getLocalBounds()); }
    // Blocks of a constant on both inputs; the left output's last sample.
    float Run(float fInput, int cBlocks);
    // Sets a parameter as the host's automation does.
    void Automate(int iParameter, float fNormalisedValue);

    std::unique_ptr<CQELCore> m_pCore;
    CQELEditor* m_pEditor = nullptr;

    static constexpr double kdRate = 48000.0;
    static constexpr int kcBlock = 256;
};

// Where a panel widget's top-left corner is in the editor.
juce::Point<int> EditorPosition(const PanelWidget& widget);
const PanelWidget& PanelWidgetOf(int iParameter);
// The panel background as the editor draws it, placed at the editor's origin.
juce::Image EditorBackground();
// Pixels of the area that differ by more than the tolerance in any channel.
int CountDifferences(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int iTolerance = 0);
// Writes the image as a PNG to the build folder's screenshots.
void WriteScreenshot(const juce::Image& image, const juce::String& strName);
