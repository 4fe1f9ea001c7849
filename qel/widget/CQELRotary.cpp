/*
 * The knob keeps two values: an atomic shown value and a drag value. The shown value is written
 * only through SetValue and RefreshValue, and is quantised on stepped knobs. The drag value is
 * what gestures accumulate. Drags and wheel moves go through MoveBy, which clamps the new value,
 * stores it as the drag value and sends its quantised form to the host; MoveBy never writes the
 * shown value. mouseDown opens the host gesture that mouseUp closes, and every press or wheel move
 * makes this parameter the MIDI learn target.
 */
#include "qel/widget/CQELRotary.h"

#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/qel_types.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"
#include "qel/lookandfeel/SkinMetrics.h"
#include "qel/widget/ParameterGestures.h"

CQELRotary::CQELRotary()
{
    const auto size = GetSkinRotarySize();
    SetOwnSize(size.iWidth, size.iHeight);
}

void CQELRotary::SetStepCount(int cSteps)
{
    // A count of 1 or less clears stepping and stores 0 steps, so Quantise returns its input
    // unchanged.
    m_bStepped = cSteps >= 2;
    m_cSteps = m_bStepped ? cSteps : 0;
}

float CQELRotary::Quantise(float fValue) const
{
    if (!m_bStepped)
        return fValue;
    // The value becomes a step index over 0 to cSteps-1 and then a fraction of the top step; with
    // 5 steps, index 2 gives 2/4 = 0.5.
    const int iStep = NormalisedToStep(fValue, 0, m_cSteps - 1);
    return static_cast<float>(iStep) / static_cast<float>(m_cSteps - 1);
}

bool CQELRotary::SetValue(float fNormalisedValue)
{
    m_fValue.store(Quantise(fNormalisedValue), std::memory_order_relaxed);
    return true;
}

bool CQELRotary::RefreshValue()
{
    if (m_pGetParameterValue != nullptr)
        SetValue(m_pGetParameterValue->GetParameterValue(m_iParameter));
    // Resyncs the drag value even without a value source, so the next gesture starts from what is
    // shown.
    m_fDragValue = GetValue();
    return true;
}

void CQELRotary::mouseDown(const juce::MouseEvent& e)
{
    // A reset press starts no drag; the default, clamped to 0..1, is sent inside the gesture that
    // mouseUp ends.
    const bool bReset = IsResetGesture(e.mods);
    m_bDragging = !bReset;
    m_fDragValue = GetValue();
    // Each drag step is measured from the previous screen Y, so movement adds up pixel by pixel.
    m_iLastScreenY = e.getScreenY();
    if (m_pHostParameterChangeNotifier != nullptr)
    {
        m_pHostParameterChangeNotifier->BeginParameterChangeGesture(m_iParameter);
        if (bReset && m_pGetStateValue != nullptr)
            m_pHostParameterChangeNotifier->SetParameterNotifyingHost(
                m_iParameter, ClampNormalised(m_pGetStateValue->GetParameterDefault(m_iParameter)));
    }
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetMidiLearnTarget(m_iParameter);
}

void CQELRotary::mouseDrag(const juce::MouseEvent& e)
{
    if (!m_bDragging)
        return;
    const int iScreenY = e.getScreenY();
    // Moving up gives a positive delta and raises the value: 10 pixels up adds 0.075, or in fine
    // mode 0.005 on a stepped knob and 0.001 on a continuous one.
    const int iDelta = m_iLastScreenY - iScreenY;
    m_iLastScreenY = iScreenY;
    float fFactor = kDragPerPixel;
    if (IsFineGesture(e.mods))
        fFactor = m_bStepped ? kFineDragPerPixelStepped : kFineDragPerPixel;
    MoveBy(static_cast<float>(iDelta) * fFactor);
}

void CQELRotary::mouseUp(const juce::MouseEvent&)
{
    // Ends the gesture that mouseDown began, reset presses included.
    m_bDragging = false;
    if (m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->EndParameterChangeGesture(m_iParameter);
}

void CQELRotary::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag the wheel joins the drag's open gesture instead of opening one of its own.
    const bool bOwnGesture = !m_bDragging && m_pHostParameterChangeNotifier != nullptr;
    if (bOwnGesture)
        m_pHostParameterChangeNotifier->BeginParameterChangeGesture(m_iParameter);

    // After automation, a program change or a reset the drag value may lie on
    // another step than the one shown; the wheel starts from the shown one.
    if (m_bStepped && Quantise(m_fDragValue) != GetValue())
        m_fDragValue = GetValue();
    // Fine mode takes the horizontal wheel increment times 0.02; otherwise deltaY times 0.3, so a
    // deltaY of 0.1 moves the value by 0.03.
    const float fDelta = IsFineGesture(e.mods) ? HorizontalWheelIncrement(wheel) * kFineWheelFactor
                                               : wheel.deltaY * kWheelFactor;
    MoveBy(fDelta);

    if (bOwnGesture)
        m_pHostParameterChangeNotifier->EndParameterChangeGesture(m_iParameter);
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->SetMidiLearnTarget(m_iParameter);
}

void CQELRotary::MoveBy(float fDelta)
{
    // A continuous knob starts from the shown value, so it follows automation between moves. A
    // stepped knob starts from the unquantised drag value, so moves smaller than a step add up.
    const float fBase = m_bStepped ? m_fDragValue : GetValue();
    // Clamped to 0..1 before it becomes the next base.
    const float fValue = ClampNormalised(fBase + fDelta);
    m_fDragValue = fValue;
    if (m_pHostParameterChangeNotifier != nullptr)
        m_pHostParameterChangeNotifier->SetParameterNotifyingHost(m_iParameter, Quantise(fValue));
}

void CQELRotary::paint(juce::Graphics& g)
{
    const auto frameSize = GetSkinRotaryFrameSize();
    const auto frameOffset = GetSkinRotaryFrameOffset();
    if (const auto* pStrip = FindImage(fid_knobStrip))
    {
        // 255 times the value, truncated and limited to 0..255, picks one of the frames laid side
        // by side; 0.5 gives frame 127.
        const int iFrame = juce::jlimit(0, kFrameCount - 1, TruncateToInt(255.0f * GetValue()));
        g.drawImage(*pStrip, frameOffset.iX, frameOffset.iY, frameSize.iWidth, frameSize.iHeight,
                    frameSize.iWidth * iFrame, 0, frameSize.iWidth, frameSize.iHeight);
    }

    const auto box = GetSkinRotaryTextBox();
    if (IsMidiLearnActive())
    {
        // Reached only when IsMidiLearnActive is true, which also means the state interface is
        // set.
        const auto caption = LearnCaption(m_pGetStateValue->GetParameterController(m_iParameter), "CC %i");
        RenderTextCentred(g, caption, box.iX, box.iY, box.iWidth, sft_midi_cc, m_pImageManager);
        return;
    }
    // Stays empty without a state interface; the last byte is forced to 0 so the text read ends
    // within the 16 bytes.
    char szText[16] = {};
    if (m_pGetStateValue != nullptr)
        m_pGetStateValue->GetParameterText(m_iParameter, szText);
    szText[15] = 0;
    RenderTextCentred(g, juce::String::fromUTF8(szText), box.iX, box.iY, box.iWidth, sft_control, m_pImageManager);
}
