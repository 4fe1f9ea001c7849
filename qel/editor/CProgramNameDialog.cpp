/*
 * Builds the rename dialog's four child components on the heap, lays them out at fixed positions
 * and routes OK, return, Cancel and escape to two endings. Accepting copies the editor's text into
 * the result before ending the enclosing DialogWindow's modal state with 1. Dismissing ends it
 * with 0 and leaves the result as it was. The destructor deletes all the children together.
 */
#include "qel/editor/CProgramNameDialog.h"

#include "qel/editor/CQELProgramName.h"
#include "qel/editor/Utf8LengthFilter.h"

CProgramNameDialog::CProgramNameDialog(const juce::String& name)
    : m_pLabel(new juce::Label("Info", "Program Name")),
      m_pEditor(new juce::TextEditor()),
      m_pOKButton(new juce::TextButton("OK")),
      m_pCancelButton(new juce::TextButton("Cancel"))
{
    m_pLabel->setFont(m_Font);
    m_pEditor->setMultiLine(false, false);
    m_pEditor->setReadOnly(false);
    m_pEditor->setPopupMenuEnabled(true);
    m_pEditor->setText(name, true);
    // What is typed fits the program slot, as in the inline field.
    m_pEditor->setInputFilter(new CUtf8LengthFilter(CQELProgramName::kcbMaxName), true);
    m_pEditor->addListener(this);
    for (auto* pButton : {m_pOKButton, m_pCancelButton})
    {
        pButton->addListener(this);
        pButton->setWantsKeyboardFocus(true);
    }
    addAndMakeVisible(m_pLabel);
    addAndMakeVisible(m_pEditor);
    addAndMakeVisible(m_pOKButton);
    addAndMakeVisible(m_pCancelButton);
    setSize(kWidth, kHeight);
}

CProgramNameDialog::~CProgramNameDialog()
{
    // Deletes the four children made with new in the constructor.
    deleteAllChildren();
}

void CProgramNameDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackgroundColour));
}

void CProgramNameDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    m_pLabel->setBounds(10, 10, w - 20, 20);
    m_pEditor->setBounds(10, 30, w - 20, 25);
    // The buttons are right-aligned. At the default width of 250, OK spans 98 to 164 and Cancel
    // 174 to 240, which leaves 10 pixels between them and 10 at the edge.
    m_pOKButton->setBounds(w - 152, h - 34, 66, 24);
    m_pCancelButton->setBounds(w - 76, h - 34, 66, 24);
}

void CProgramNameDialog::buttonClicked(juce::Button* pButton)
{
    if (pButton == m_pOKButton)
        Accept();
    else if (pButton == m_pCancelButton)
        Dismiss();
}

void CProgramNameDialog::textEditorReturnKeyPressed(juce::TextEditor&)
{
    Accept();
}

void CProgramNameDialog::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Dismiss();
}

// Losing focus neither accepts nor dismisses.
void CProgramNameDialog::textEditorFocusLost(juce::TextEditor&) {}

void CProgramNameDialog::Accept()
{
    // The text is stored before the modal loop ends, so the caller can read GetResult once the
    // loop returns.
    m_strResult = m_pEditor->getText();
    EndModal(1);
}

void CProgramNameDialog::Dismiss()
{
    EndModal(0);
}

void CProgramNameDialog::EndModal(int iResult)
{
    // Outside a DialogWindow nothing happens and no modal loop ends.
    if (auto* pWindow = findParentComponentOfClass<juce::DialogWindow>())
        pWindow->exitModalState(iResult);
}
