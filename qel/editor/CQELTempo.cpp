/*
 * Shows and edits the core's tempo. A drag measures from the tempo read at mouse-down, so each
 * drag event sets an absolute value instead of adding steps. A double-click lays a digit-only
 * editor over the field. Return, escape and focus loss all commit through CommitAndClose, which
 * deletes the editor.
 */
#include "qel/editor/CQELTempo.h"

#include "qel/core/IGetStateValue.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/editor/InlineTextEditor.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/gui/ModalHook.h"
#include "qel/lookandfeel/BitmapFont.h"

CQELTempo::CQELTempo()
{
    SetOwnSize(kWidth, kHeight);
}

CQELTempo::~CQELTempo() = default;

float CQELTempo::GetTempo() const
{
    return m_pGetStateValue != nullptr ? m_pGetStateValue->GetTempo() : kDefaultTempo;
}

float CQELTempo::ClampTempo(float fBeatsPerMinute)
{
    return juce::jlimit(kMinTempo, kMaxTempo, fBeatsPerMinute);
}

float CQELTempo::ParseTypedTempo(const juce::String& text)
{
    // Only leading digits count: "12a5" gives 12, while "" or "abc" give 0, which the clamp raises
    // to 30.
    const juce::String digits = text.initialSectionContainingOnly("0123456789");
    return ClampTempo(static_cast<float>(digits.getIntValue()));
}

void CQELTempo::mouseEnter(const juce::MouseEvent&)
{
    m_bHover = true;
    repaint();
}

void CQELTempo::mouseExit(const juce::MouseEvent&)
{
    m_bHover = false;
    repaint();
}

void CQELTempo::mouseDown(const juce::MouseEvent&)
{
    // Without a core the drag start stays at its last value, which is the default at first.
    if (m_pGetStateValue != nullptr)
        m_fDragStartTempo = m_pGetStateValue->GetTempo();
}

void CQELTempo::mouseDrag(const juce::MouseEvent& e)
{
    // Dragging 12 pixels up gives -12 / -6 = +2, so 120 becomes 122; 3 pixels up gives a
    // fractional 120.5.
    const float fTempo =
        ClampTempo(m_fDragStartTempo + static_cast<float>(e.getDistanceFromDragStartY()) / kPixelsPerBeat);
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetTempo(fTempo);
    repaint();
}

void CQELTempo::mouseDoubleClick(const juce::MouseEvent&)
{
    // This check stops a second double-click from replacing an editor that is still open.
    if (m_pEditor != nullptr)
        return;
    OpenInlineTextEditor(*this, m_pEditor, *this, m_Font, juce::String(static_cast<int>(GetTempo())),
                         new juce::TextEditor::LengthAndCharacterRestriction(kMaxDigits, "0123456789"));
    // The loop ends when the editor is deleted on commit.
    if (g_bModalPopupDialogs)
        RunModalLoop(*m_pEditor);
}

void CQELTempo::CommitAndClose()
{
    if (m_pEditor == nullptr)
        return;
    const float fTempo = ParseTypedTempo(m_pEditor->getText());
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetTempo(fTempo);
    // Once m_pEditor is null, the check above turns later listener calls into no-ops, and a
    // double-click can open a new editor.
    m_pEditor.reset();
    repaint();
}

void CQELTempo::paint(juce::Graphics& g)
{
    // Truncation drops the fraction, so 120.5 shows as 120.
    const int iTempo = static_cast<int>(GetTempo());
    if (m_bHover)
        g.fillAll(juce::Colour(kHoverColour));
    g.setOpacity(1.0f);
    if (const auto* pSymbol = FindImage(fid_tempoSymbol))
        g.drawImageAt(*pSymbol, 2, 2);
    if (const auto* pSheet = FindImage(fid_glyphsWhite))
        RenderUltraText(g, juce::String(iTempo), 19, 0, pSheet);
}

void CQELTempo::textEditorReturnKeyPressed(juce::TextEditor&)
{
    CommitAndClose();
}

void CQELTempo::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CommitAndClose();
}

void CQELTempo::textEditorFocusLost(juce::TextEditor&)
{
    CommitAndClose();
}
