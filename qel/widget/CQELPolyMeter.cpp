#include "qel/widget/CQELPolyMeter.h"

#include "qel/core/IKABStatus.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/BitmapFont.h"

#include <cstdint>

CQELPolyMeter::CQELPolyMeter()
{
    SetOwnSize(35, 18);
}

void CQELPolyMeter::paint(juce::Graphics& g)
{
    g.setOpacity(1.0f);
    if (const auto* pSymbol = FindImage(fid_voiceSymbol))
        g.drawImageAt(*pSymbol, 1, 3);
    if (m_pKABStatus == nullptr)
        return;
    // Voices active or released in the low half of the usage word; the voice
    // count in the high half is not shown.
    const auto iInUse = static_cast<int16_t>(static_cast<uint32_t>(m_pKABStatus->GetVoiceUsage()) & 0xffffu);
    RenderUltraText(g, juce::String(static_cast<int>(iInUse)), 17, 1, FindImage(fid_glyphsWhite));
}
