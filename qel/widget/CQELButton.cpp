/*
 * A toggle widget that keeps its state in an atomic, read by paint and written by automation. It
 * drives a parameter through gestures: mouseDown opens the gesture and can send the default, while
 * mouseUp flips the state, sends it and closes the gesture. While MIDI learn is active no gesture
 * is opened and the widget overlays the controller number.
 */
#include "qel/widget/CQELButton.h"

#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/qel_types.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/SkinMetrics.h"
#include "qel/widget/ParameterGestures.h"

CQELButton::CQELButton()
{
    const auto size = GetSkinButtonSize();
    SetOwnSize(size.iWidth, size.iHeight);
}

bool CQELButton::SetValue(float fNormalisedValue)
{
    // The value becomes step 0 or 1, and any nonzero step is on.
    m_bOn.store(NormalisedToStep(fNormalisedValue, 0, 1) != 0, std::memory_order_relaxed);
    return true;
}

bool CQELButton::RefreshValue()
{
    // Pulls the current value from the parameter source; without one the state is left as it is.
    if (m_pGetParameterValue != nullptr)
        SetValue(m_pGetParameterValue->GetParameterValue(m_iParameter));
    return true;
}

void CQELButton::mouseDown(const juce::MouseEvent& e)
{
    const bool bLearning = IsMidiLearnActive();
    // Kept for mouseUp, which then neither flips nor sends.
    m_bResetGesture = IsResetGesture(e.mods);
    if (m_pHostParameterChangeNotifier != nullptr && !bLearning)
        m_pHostParameterChangeNotifier->BeginParameterChangeGesture(m_iParameter);
    // The learn target is set whether or not learn is active.
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetMidiLearnTarget(m_iParameter);
    if (m_bResetGesture && !bLearning && m_pGetStateValue != nullptr && m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->SetParameterNotifyingHost(
            m_iParameter, ClampNormalised(m_pGetStateValue->GetParameterDefault(m_iParameter)));
    // The pressed image is shown until release.
    m_bPressed = true;
    repaint();
}

void CQELButton::mouseUp(const juce::MouseEvent& e)
{
    const bool bLearning = IsMidiLearnActive();
    if (!m_bResetGesture && !bLearning)
    {
        // Edges count as inside.
        if (e.x >= 0 && e.x <= getWidth() && e.y >= 0 && e.y <= getHeight())
            m_bOn.store(!IsOn(), std::memory_order_relaxed);
        // The state is sent even after a release outside the widget, where it stays unchanged.
        if (m_pHostParameterChangeNotifier != nullptr)
            m_pHostParameterChangeNotifier->SetParameterNotifyingHost(m_iParameter, IsOn() ? 1.0f : 0.0f);
    }
    if (m_pHostParameterChangeNotifier != nullptr && !bLearning)
        m_pHostParameterChangeNotifier->EndParameterChangeGesture(m_iParameter);
    m_bPressed = false;
    repaint();
}

void CQELButton::paint(juce::Graphics& g)
{
    // The pressed image takes precedence over the on and off images.
    const int iImage = m_bPressed ? fid_togglePressed : (IsOn() ? fid_toggleOn : fid_toggleOff);
    if (const auto* pImage = FindImage(iImage))
    {
        const auto offset = GetSkinButtonImageOffset();
        const auto size = GetSkinButtonImageSize();
        g.drawImage(*pImage, offset.iX, offset.iY, size.iWidth, size.iHeight, 0, 0, size.iWidth, size.iHeight);
    }
    if (!IsMidiLearnActive())
        return;
    const auto learnBox = GetSkinButtonLearnBox();
    const auto learnColour = GetSkinButtonLearnColour();
    // The skin gives 0-255 channels and a float alpha; the channels are scaled to 0-1.
    g.setColour(juce::Colour::fromFloatRGBA(learnColour.uRed / 255.0f, learnColour.uGreen / 255.0f,
                                            learnColour.uBlue / 255.0f, learnColour.fAlpha));
    g.fillRect(learnBox.iX, learnBox.iY, learnBox.iWidth, learnBox.iHeight);
    const auto box = GetSkinButtonTextBox();
    RenderTextCentred(g, LearnCaption(m_pGetStateValue->GetParameterController(m_iParameter), "%i"), box.iX,
                      box.iY, box.iWidth, sft_midi_cc, m_pImageManager);
}
