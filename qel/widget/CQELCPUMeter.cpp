/*
 * A load meter that smooths the engine's reported DSP load on each redraw tick and draws it as a
 * bar and a percentage.
 */
#include "qel/widget/CQELCPUMeter.h"

#include "qel/core/IKABStatus.h"
#include "qel/core/qel_types.h"
#include "qel/lookandfeel/BitmapFont.h"

#include <cstdio>

CQELCPUMeter::CQELCPUMeter()
{
    SetOwnSize(26, 11);
}

int CQELCPUMeter::BarWidth(float fLevel) const
{
    // Leaves one pixel of border on each side, so a 26-pixel meter draws 24 * level.
    return TruncateToInt(static_cast<float>(getWidth() - 2) * fLevel);
}

int CQELCPUMeter::Percent(float fLevel)
{
    return juce::jlimit(0, 100, TruncateToInt(100.0f * fLevel));
}

void CQELCPUMeter::RepeatedRedraw()
{
    if (m_pKABStatus == nullptr)
        return;
    const float fShown = m_fLevel;
    const float fLoad = m_pKABStatus->GetDSPLoad() / 100.0f;
    // The negated test also zeroes a NaN load. Falling from 0.5 toward 0.3 gives 0.5 + 0.5 * (0.3
    // - 0.5) = 0.4; rising from 0.2 toward 0.6 gives 0.24.
    if (!(fLoad >= kFloor))
        m_fLevel = 0.0f;
    else
        m_fLevel += (m_fLevel < fLoad ? kRise : kFall) * (fLoad - m_fLevel);
    m_fLevel = juce::jlimit(0.0f, 1.0f, m_fLevel);
    if (BarWidth(m_fLevel) != BarWidth(fShown) || Percent(m_fLevel) != Percent(fShown))
        repaint();
}

void CQELCPUMeter::paint(juce::Graphics& g)
{
    if (m_pKABStatus == nullptr)
        return;
    g.fillAll(juce::Colour(kBackgroundColour));
    g.setColour(juce::Colour(kBarColour));
    g.fillRect(1, 1, BarWidth(m_fLevel), getHeight() - 2);

    char szText[16] = {};
    std::snprintf(szText, sizeof(szText), "%i%%", Percent(m_fLevel));
    RenderDigits(g, szText, getWidth() - 4, 3, m_pImageManager);
}
