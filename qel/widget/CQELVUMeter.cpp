/*
 * The audio thread only sets the atomic overload flag in ResultsFinished. The message thread's
 * RepeatedRedraw reads the latest block, moves the level, and compares the frame and mark with
 * those last shown. Each link is recorded on both sides, in m_vLinkedMeters of the linking meter
 * and m_vLinkedBy of the linked one, so the destructor can remove this meter from every list. The
 * meter counts as attached only with a status interface and a non-zero chain and key; until then
 * it neither updates nor draws.
 */
#include "qel/widget/CQELVUMeter.h"

#include "qel/core/IKABStatus.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/lookandfeel/SkinMetrics.h"

#include <algorithm>
#include <cmath>

CQELVUMeter::CQELVUMeter()
{
    const auto size = GetSkinVUSize();
    SetOwnSize(size.iWidth, size.iHeight);
}

CQELVUMeter::~CQELVUMeter()
{
    // Clears the callback only when the stored ids and interface make the meter attached.
    if (IsAttached())
        m_pKABStatus->SetResultsCallback(m_iResultsChain, m_iResultsKey, nullptr);
    for (auto* pHolder : m_vLinkedBy)
    {
        auto& links = pHolder->m_vLinkedMeters;
        // Erase-remove drops every copy of this meter, so a meter linked twice leaves no pointer
        // behind.
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    for (auto* pLinked : m_vLinkedMeters)
    {
        auto& holders = pLinked->m_vLinkedBy;
        holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    }
}

bool CQELVUMeter::AttachResults(int iChain, int iKey)
{
    // The ids are stored before the null check, so they are kept even when there is no status
    // interface.
    m_iResultsChain = iChain;
    m_iResultsKey = iKey;
    if (m_pKABStatus == nullptr)
        return false;
    return m_pKABStatus->SetResultsCallback(iChain, iKey, this);
}

void CQELVUMeter::LinkMeter(CQELVUMeter* pVUMeter)
{
    jassert(pVUMeter != nullptr && pVUMeter != this);
    if (pVUMeter == nullptr || pVUMeter == this)
        return;
    m_vLinkedMeters.push_back(pVUMeter);
    pVUMeter->m_vLinkedBy.push_back(this);
}

void CQELVUMeter::ResetOverload()
{
    // The exchange tests and clears in one step; only a meter whose mark was set repaints.
    if (m_bOverload.exchange(false, std::memory_order_relaxed))
    {
        m_bShownOverload = false;
        repaint();
    }
}

void CQELVUMeter::mouseDown(const juce::MouseEvent&)
{
    ResetOverload();
    for (auto* pLinked : m_vLinkedMeters)
        pLinked->ResetOverload();
}

void CQELVUMeter::ResultsFinished(int cCount, const float* pValues)
{
    // Once marked, blocks are skipped until a click clears the mark; a null block is ignored.
    if (IsOverloaded() || pValues == nullptr)
        return;
    for (int i = 0; i < cCount; ++i)
    {
        // -1 counts as in range and +1 as overload: 0.999 passes, 1.0 sets the mark.
        if (pValues[i] < -1.0f || pValues[i] >= 1.0f)
        {
            m_bOverload.store(true, std::memory_order_relaxed);
            return;
        }
    }
}

void CQELVUMeter::UpdateLevel()
{
    float rgValues[kReadCount] = {};
    bool bAlreadyRead = false;
    // A failed read, or a block that was already read, counts as an idle tick.
    if (!m_pKABStatus->GetResults(m_iResultsChain, m_iResultsKey, kReadCount, rgValues, true, &bAlreadyRead) ||
        bAlreadyRead)
    {
        // The level falls by a tenth of what is left each idle tick, so 0.5 becomes 0.45.
        m_fLevel += (0.0f - m_fLevel) * kIdleFall;
        return;
    }
    float fPeak = 0.0f;
    for (float fValue : rgValues)
        fPeak = std::max(fPeak, std::fabs(fValue));
    // Limited to 1 so the lifted target stays within 0..1.
    fPeak = std::min(fPeak, 1.0f);
    // 1 - (1 - p)^2 lifts small peaks: 0.5 shows as 0.75, 0.1 as 0.19.
    const float fTarget = 1.0f - (1.0f - fPeak) * (1.0f - fPeak);
    // The level rises to a higher target at once and falls a fifth of the gap to a lower one: from
    // 0.8 toward 0.3 it becomes 0.7.
    if (fTarget > m_fLevel)
        m_fLevel = fTarget;
    else
        m_fLevel += (fTarget - m_fLevel) * kFall;
}

int CQELVUMeter::GetFrame() const
{
    // 127 times the level, truncated: 0.5 gives frame 63 and 1.0 gives frame 127.
    return juce::jlimit(0, kFrameCount - 1, static_cast<int>(127.0f * m_fLevel));
}

void CQELVUMeter::RepeatedRedraw()
{
    if (!IsAttached())
        return;
    UpdateLevel();
    const int iFrame = GetFrame();
    const bool bOverload = IsOverloaded();
    // Nothing visible changed, so there is no repaint.
    if (iFrame == m_iShownFrame && bOverload == m_bShownOverload)
        return;
    m_iShownFrame = iFrame;
    m_bShownOverload = bOverload;
    repaint();
}

void CQELVUMeter::paint(juce::Graphics& g)
{
    if (!IsAttached())
        return;

    const auto backgroundSize = GetSkinVUBackgroundSize();
    // The background is skipped when the skin gives it no size.
    if (const auto* pBackground = FindImage(fid_vuBackground);
        pBackground != nullptr && backgroundSize.iWidth > 0 && backgroundSize.iHeight > 0)
    {
        const auto offset = GetSkinVUBackgroundOffset();
        g.drawImage(*pBackground, offset.iX, offset.iY, backgroundSize.iWidth, backgroundSize.iHeight, 0, 0,
                    pBackground->getWidth(), pBackground->getHeight());
    }
    // Uses the mark as of the last tick, not the live flag, so the picture matches the frame
    // chosen with it.
    if (const auto* pStrip = FindImage(m_bShownOverload ? fid_vuLevelsOverload : fid_vuLevels))
    {
        const auto size = GetSkinVULevelSize();
        const auto offset = GetSkinVULevelOffset();
        g.drawImage(*pStrip, offset.iX, offset.iY, size.iWidth, size.iHeight, size.iWidth * m_iShownFrame, 0,
                    size.iWidth, size.iHeight);
    }
}
