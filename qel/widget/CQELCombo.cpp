/*
 * A drop-down for one stepped parameter. The describer gives the count and names of the values,
 * and the selected index is kept atomically. Clicks, the wheel and a reset gesture change the
 * index inside a begin/end parameter gesture. A click runs a popup menu that may outlive the
 * widget, so only copies taken beforehand are used when the widget has gone.
 */
#include "qel/widget/CQELCombo.h"

#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/core/qel_types.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/gui/ModalHook.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/SkinMetrics.h"
#include "qel/widget/ParameterGestures.h"

CQELCombo::CQELCombo()
{
    const auto size = GetSkinComboSize();
    SetOwnSize(size.iWidth, size.iHeight);
}

int CQELCombo::GetValueCount() const
{
    // Zero without a describer, which also keeps BuildMenu from calling a missing describer.
    return m_pParameterValueDescriber != nullptr ? m_pParameterValueDescriber->GetValueCount(m_iParameter) : 0;
}

bool CQELCombo::SetValue(float fNormalisedValue)
{
    const int cValues = GetValueCount();
    // Maps the normalised value onto indices 0 to count - 1; with no values the index is 0.
    m_iSelected.store(cValues >= 1 ? NormalisedToStep(fNormalisedValue, 0, cValues - 1) : 0,
                      std::memory_order_relaxed);
    return true;
}

bool CQELCombo::RefreshValue()
{
    if (m_pGetParameterValue != nullptr)
        SetValue(m_pGetParameterValue->GetParameterValue(m_iParameter));
    return true;
}

void CQELCombo::SendSelected(int cValues)
{
    // A single value sends 0 (StepToNormalised of an empty range).
    if (m_pHostParameterChangeNotifier != nullptr && cValues >= 1)
        m_pHostParameterChangeNotifier->SetParameterNotifyingHost(m_iParameter,
                                                                  StepToNormalised(GetSelected(), 0, cValues - 1));
}

juce::PopupMenu CQELCombo::BuildMenu(int cValues) const
{
    juce::PopupMenu menu;
    for (int i = 0; i < cValues; ++i)
    {
        char szText[16] = {};
        m_pParameterValueDescriber->DescribeValue(m_iParameter, i, szText);
        // Terminates the text whatever the describer left in the 16 bytes.
        szText[15] = 0;
        // Item ids are index + 1, as a JUCE menu returns 0 when dismissed.
        menu.addItem(i + 1, juce::String::fromUTF8(szText), true, false);
    }
    return menu;
}

void CQELCombo::mouseDown(const juce::MouseEvent& e)
{
    const bool bReset = IsResetGesture(e.mods);
    // Unlike the button, the learn target is set and the gesture opened even while learning;
    // learning only skips the menu below.
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetMidiLearnTarget(m_iParameter);
    if (m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->BeginParameterChangeGesture(m_iParameter);

    if (bReset)
    {
        if (m_pGetStateValue != nullptr && m_pHostParameterChangeNotifier != nullptr)
            m_pHostParameterChangeNotifier->SetParameterNotifyingHost(
                m_iParameter, ClampNormalised(m_pGetStateValue->GetParameterDefault(m_iParameter)));
    }
    else if (!IsMidiLearnActive())
    {
        const int cValues = GetValueCount();
        const auto menu = BuildMenu(cValues);
        // Scrolls the menu to the selected value, whose id is its index + 1.
        const auto options = juce::PopupMenu::Options()
                                 .withTargetComponent(this)
                                 .withMinimumWidth(getWidth())
                                 .withItemThatMustBeVisible(GetSelected() + 1);
        // The editor, and this widget with it, may be deleted while the menu
        // runs: then only the gesture is closed.
        const juce::Component::SafePointer<CQELCombo> self(this);
        auto* pNotifier = m_pHostParameterChangeNotifier;
        const int iParameter = m_iParameter;
        const int iChoice = RunPopupMenu(menu, options);
        if (self == nullptr)
        {
            if (pNotifier != nullptr)
                pNotifier->EndParameterChangeGesture(iParameter);
            return;
        }
        // A dismissed menu (0) or an id outside the values changes nothing, but the gesture is
        // still closed below.
        if (iChoice > 0 && iChoice <= cValues)
        {
            m_iSelected.store(iChoice - 1, std::memory_order_relaxed);
            SendSelected(cValues);
            // Repaints the parent, which covers this widget's area too.
            if (auto* pParent = getParentComponent())
                pParent->repaint();
        }
    }

    if (m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->EndParameterChangeGesture(m_iParameter);
}

void CQELCombo::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetMidiLearnTarget(m_iParameter);
    if (m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->BeginParameterChangeGesture(m_iParameter);

    const int cValues = GetValueCount();
    // The fine modifier takes the horizontal increment instead of the vertical delta.
    const float fIncrement = IsFineGesture(e.mods) ? HorizontalWheelIncrement(wheel) : wheel.deltaY;
    const int iSelected = GetSelected();
    // A negative increment moves to the next value and any other increment to the previous one;
    // both stop at the ends, so with 3 values index 2 stays at 2.
    if (fIncrement < 0.0f)
    {
        if (iSelected < cValues - 1)
            m_iSelected.store(iSelected + 1, std::memory_order_relaxed);
    }
    else if (iSelected > 0)
        m_iSelected.store(iSelected - 1, std::memory_order_relaxed);

    if (m_pHostParameterChangeNotifier != nullptr)
    {
        // The gesture was opened only under the same test. The index is sent even when it stopped
        // at an end and did not change.
        SendSelected(cValues);
        m_pHostParameterChangeNotifier->EndParameterChangeGesture(m_iParameter);
    }
}

void CQELCombo::paint(juce::Graphics& g)
{
    if (const auto* pImage = FindImage(fid_comboBackground))
    {
        const auto offset = GetSkinComboImageOffset();
        const auto size = GetSkinComboImageSize();
        g.drawImage(*pImage, offset.iX, offset.iY, size.iWidth, size.iHeight, 0, 0, size.iWidth, size.iHeight);
    }
    if (IsMidiLearnActive())
    {
        const auto box = GetSkinComboLearnTextBox();
        // While learning, only the controller caption is drawn over the background.
        RenderTextCentred(g, LearnCaption(m_pGetStateValue->GetParameterController(m_iParameter), "CC %i"), box.iX,
                          box.iY, box.iWidth, sft_midi_cc, m_pImageManager);
        return;
    }
    char szText[16] = {};
    if (m_pParameterValueDescriber != nullptr)
        m_pParameterValueDescriber->DescribeDisplayValue(m_iParameter, GetSelected(), szText);
    szText[15] = 0;
    const auto box = GetSkinComboTextBox();
    RenderText(g, juce::String::fromUTF8(szText), box.iX, box.iY, sft_control, m_pImageManager);
}
