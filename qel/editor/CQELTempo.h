// The standalone application's tempo field: the tempo symbol and the whole
// BPM the core keeps. Dragging up raises it by one BPM every six pixels
// (fractional tempos included); a double-click types a whole number. Every
// tempo it sets lies in [30, 255].
#pragma once

#include "qel/widget/CQELWidget.h"

#include <memory>

class CQELTempo : public CQELWidget, public juce::TextEditor::Listener
{
public:
    CQELTempo();
    ~CQELTempo() override;

    // The core's tempo, or the default without a core.
    float GetTempo() const;
    // The typed editor while open, else null.
    juce::TextEditor* GetInlineEditor() const { return m_pEditor.get(); }

    // A typed text's tempo: its leading digits (0 without any), clamped.
    static float ParseTypedTempo(const juce::String& text);
    static float ClampTempo(float fBeatsPerMinute);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    static constexpr float kMinTempo = 30.0f;
    static constexpr float kMaxTempo = 255.0f;
    static constexpr float kDefaultTempo = 120.0f;
    // Downward pixels per BPM of change (negative: up raises the tempo).
    static constexpr float kPixelsPerBeat = -6.0f;
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 16;
    static constexpr int kMaxDigits = 3;
    static constexpr juce::uint32 kHoverColour = 0xff585c89;

private:
    // Return, escape and focus loss all apply the typed value.
    void CommitAndClose();

    float m_fDragStartTempo = kDefaultTempo;
    std::unique_ptr<juce::TextEditor> m_pEditor;
    juce::Font m_Font{11.5f};
    bool m_bHover = false;
};
