#include "kab/sample/CSampleCursor.h"

#include "kab/sample/CInterpolator.h"
#include "kab/sample/CSampleBlock.h"
#include "kab/sample/CSamplePool.h"
#include "kab/sample/StreamInfo.h"

namespace
{
// Start and end of "no block": no position lies between them.
const float kfNoBlock = -100.0f;
const int kiCubic = 2;
}  // namespace

CSampleCursor::CSampleCursor()
    : m_pPool(nullptr),
      m_pBlock(nullptr),
      m_pInterpolator(CreateInterpolator(kiCubic)),
      m_iSample(0),
      m_fStart(kfNoBlock),
      m_fEnd(kfNoBlock),
      m_fOffset(0.0f),
      m_cLength(0),
      m_fScale(0.0f),
      m_fLastBufferIndex(0.0f)
{
}

CSampleCursor::~CSampleCursor()
{
    Release();
    delete m_pInterpolator;
}

void CSampleCursor::SetSample(int iSample)
{
    if (m_pPool == nullptr)
        return;
    StreamInfo info;
    if (!m_pPool->CopyDescriptor(iSample, &info))
        return;
    Release();
    m_iSample = iSample;
    m_cLength = info.cSamples;
    m_fScale = info.fSampleRate;
}

// A block's guard samples are part of what the interpolator may read; past
// them, and past a short sample's end, it reads silence.
void CSampleCursor::BindInterpolator()
{
    if (m_pInterpolator == nullptr)
        return;
    if (m_pBlock == nullptr)
        m_pInterpolator->SetBuffer(0, nullptr);
    else
        m_pInterpolator->SetBuffer(
            CSampleBlock::kcGuard + static_cast<int>(m_fEnd - m_fStart) + CSampleBlock::kcGuard,
            m_pBlock->GetBuffer());
}

bool CSampleCursor::HoldBlockOf(float fPosition)
{
    if (m_pBlock != nullptr)
    {
        // Leaving a block is not a use of it.
        m_pBlock->Release();
        m_pBlock = nullptr;
        m_fStart = m_fEnd = kfNoBlock;
    }
    m_pBlock = m_pPool->GetBlock(m_iSample,
                                 static_cast<int>(fPosition) >> CSampleBlock::kiSizeShift);
    if (m_pBlock != nullptr)
    {
        m_fStart = m_pBlock->GetStart();
        m_fEnd = m_pBlock->GetEnd();
        m_fOffset = m_pBlock->GetOffset();
    }
    BindInterpolator();
    return m_pBlock != nullptr;
}

// Positions outside the sample (or not a number) read silence before any block
// is asked for.
float CSampleCursor::Read(float fSeconds)
{
    const float x = fSeconds * m_fScale;
    if (!(x >= 0.0f && x < static_cast<float>(m_cLength)) || m_pPool == nullptr ||
        m_pInterpolator == nullptr)
        return 0.0f;
    if (!(x >= m_fStart && x < m_fEnd) && !HoldBlockOf(x))
        return 0.0f;
    // x - start is exact; the guard is added to it, not to x, so the index
    // keeps the position's fraction wherever the block lies.
    m_fLastBufferIndex = (x - m_fStart) + CSampleBlock::kcGuard;
    return m_pInterpolator->ReadZeroPadded(m_fLastBufferIndex);
}

void CSampleCursor::SetInterpolator(int iType)
{
    CInterpolator* pInterpolator = CreateInterpolator(iType);
    if (pInterpolator == nullptr)
        return;
    delete m_pInterpolator;
    m_pInterpolator = pInterpolator;
    BindInterpolator();
}

void CSampleCursor::Release()
{
    if (m_pBlock == nullptr)
        return;
    m_pBlock->Touch(m_pPool->GetClock());
    m_pBlock->Release();
    m_pBlock = nullptr;
    m_fStart = m_fEnd = kfNoBlock;
    BindInterpolator();
}
