#include "Velto/dsp/CGrainVoice.h"

#include <emmintrin.h>

#include <algorithm>
#include <mutex>
#include <utility>

CGrainVoice::CGrainVoice()
    : m_fRate(1.0f),
      m_nBufferLength(0),
      m_prgBuffer(nullptr),
      m_bStartOther(false),
      m_fGrainLength(0.0f),
      m_fHoldEnd(-kFadeMs),
      m_fElapsed(0.0f),
      m_fReadPosition(0.0f),
      m_iState(gs_idle),
      m_fSampleRate(44100.0f),
      m_fMsPerSample(1000.0f / 44100.0f),
      m_fSin(0.0f),
      m_fCos(1.0f),
      m_fCoefficient(0.0014247586f),
      m_pFade(nullptr),
      m_bTabled(false),
      m_iFadeStep(0)
{
}

// The pair keeps its values, taken from the old table if it stood on one,
// and rotates on from them at the next start's coefficient.
void CGrainVoice::Restart(const float* prgBuffer, int nBufferLength, float fSampleRate, const FadeTable* pFade)
{
    if (m_bTabled)
        LeaveTable();
    m_prgBuffer = prgBuffer;
    m_nBufferLength = nBufferLength;
    m_fSampleRate = fSampleRate;
    m_fMsPerSample = 1000.0f / fSampleRate;
    m_fElapsed = 0.0f;
    m_fReadPosition = 0.0f;
    m_iState = gs_idle;
    m_bStartOther = false;
    m_pFade = pFade;
}

// A voice without a table rotates the pair as in every fade. Its
// coefficient is the one every start at the rate sets.
CGrainVoice::FadeTable::FadeTable(float fSampleRate)
    : cSteps(2 * (static_cast<int>(kFadeMs * fSampleRate / 1000.0f) + 1) + 64),
      vEnvelope(cSteps + 1),
      vSin(cSteps + 1),
      vCos(cSteps + 1)
{
    CGrainVoice voice;
    voice.m_fCoefficient = kHalfTurnPerFade / fSampleRate;
    voice.EnterFadeOut();
    vSin[0] = voice.m_fSin;
    vCos[0] = voice.m_fCos;
    vEnvelope[0] = 0.5f - 0.5f * voice.m_fCos;
    for (int i = 1; i <= cSteps; ++i)
    {
        vEnvelope[i] = voice.Rotate();
        vSin[i] = voice.m_fSin;
        vCos[i] = voice.m_fCos;
    }
}

std::shared_ptr<const CGrainVoice::FadeTable> CGrainVoice::FadeTable::ForRate(float fSampleRate)
{
    // The tables held somewhere, by rate; those no longer held drop out.
    static std::mutex mutex;
    static std::vector<std::pair<float, std::weak_ptr<const FadeTable>>> vTables;
    const std::lock_guard<std::mutex> lock(mutex);
    vTables.erase(std::remove_if(vTables.begin(), vTables.end(),
                                 [](const std::pair<float, std::weak_ptr<const FadeTable>>& table) {
                                     return table.second.expired();
                                 }),
                  vTables.end());
    for (const std::pair<float, std::weak_ptr<const FadeTable>>& table : vTables)
        if (table.first == fSampleRate)
            if (std::shared_ptr<const FadeTable> pTable = table.second.lock())
                return pTable;
    std::shared_ptr<const FadeTable> pTable = std::make_shared<const FadeTable>(fSampleRate);
    vTables.emplace_back(fSampleRate, pTable);
    return pTable;
}

// Lane 0 is voice A, lane 1 voice B; lanes 2 and 3 stay zero. Every lane
// operation is the scalar one of NextIn on the same values, so each lane
// rounds as the voice would alone: the read's two samples come in one load
// as a pair, the weights (1 - f, f) multiply them in one product, and the
// two halves of the product add as (1 - f) s0 + f s1.
int CGrainVoice::RunCrossfade(CGrainVoice& voiceA, CGrainVoice& voiceB, const float* prgIn, float* prgRecord,
                              float* prgOut, int cCount)
{
    const float* const prgBuffer = voiceA.m_prgBuffer;
    const __m128 vOne = _mm_set1_ps(1.0f);
    const __m128 vLastIndex = _mm_set1_ps(static_cast<float>(voiceA.m_nBufferLength - 1));
    const __m128 vRate = _mm_setr_ps(voiceA.m_fRate, voiceB.m_fRate, 0.0f, 0.0f);
    const __m128 vMsPerSample = _mm_setr_ps(voiceA.m_fMsPerSample, voiceB.m_fMsPerSample, 0.0f, 0.0f);
    const __m128 vFadeEnd = _mm_setr_ps(voiceA.FadeEnd(), voiceB.FadeEnd(), 1.0f, 1.0f);
    __m128 vPosition = _mm_setr_ps(voiceA.m_fReadPosition, voiceB.m_fReadPosition, 0.0f, 0.0f);
    __m128 vElapsed = _mm_setr_ps(voiceA.m_fElapsed, voiceB.m_fElapsed, 0.0f, 0.0f);
    const float* pEnvelopeA = voiceA.m_pFade->vEnvelope.data() + voiceA.m_iFadeStep;
    const float* pEnvelopeB = voiceB.m_pFade->vEnvelope.data() + voiceB.m_iFadeStep;

    int i = 0;
    int iStop;
    do
    {
        prgRecord[i] = prgIn[i];
        const __m128i vIndex = _mm_cvttps_epi32(vPosition);
        const __m128 vFraction = _mm_sub_ps(vPosition, _mm_cvtepi32_ps(vIndex));
        const int iReadA = _mm_cvtsi128_si32(vIndex);
        const int iReadB = _mm_cvtsi128_si32(_mm_shuffle_epi32(vIndex, _MM_SHUFFLE(1, 1, 1, 1)));
        const __m128 vPairA = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prgBuffer + iReadA)));
        const __m128 vPairB = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prgBuffer + iReadB)));
        // (s0 A, s0 B, s1 A, s1 B) by (1 - f A, 1 - f B, f A, f B).
        const __m128 vProducts =
            _mm_mul_ps(_mm_movelh_ps(_mm_sub_ps(vOne, vFraction), vFraction), _mm_unpacklo_ps(vPairA, vPairB));
        const __m128 vSample = _mm_add_ps(vProducts, _mm_movehl_ps(vProducts, vProducts));

        vPosition = _mm_add_ps(vPosition, vRate);
        vElapsed = _mm_add_ps(vElapsed, vMsPerSample);
        const __m128 vEnvelope = _mm_unpacklo_ps(_mm_load_ss(++pEnvelopeA), _mm_load_ss(++pEnvelopeB));
        const __m128 vVoices = _mm_mul_ps(vEnvelope, vSample);
        prgOut[i] = _mm_cvtss_f32(_mm_add_ss(vVoices, _mm_shuffle_ps(vVoices, vVoices, _MM_SHUFFLE(1, 1, 1, 1))));
        iStop = _mm_movemask_ps(_mm_or_ps(_mm_cmpge_ps(vPosition, vLastIndex), _mm_cmpge_ps(vElapsed, vFadeEnd)));
    } while (++i < cCount && iStop == 0);

    alignas(16) float rgPosition[4], rgElapsed[4];
    _mm_store_ps(rgPosition, vPosition);
    _mm_store_ps(rgElapsed, vElapsed);
    CGrainVoice* const rgpVoices[2] = {&voiceA, &voiceB};
    for (int iLane = 0; iLane < 2; ++iLane)
    {
        CGrainVoice& voice = *rgpVoices[iLane];
        voice.m_fReadPosition = rgPosition[iLane];
        if (voice.m_fReadPosition >= static_cast<float>(voice.m_nBufferLength))
            voice.m_fReadPosition -= static_cast<float>(voice.m_nBufferLength);
        voice.m_fElapsed = rgElapsed[iLane];
        if (voice.m_fElapsed >= voice.FadeEnd())
            voice.m_iState = voice.m_iState == gs_fadeIn ? gs_hold : gs_idle;
        voice.m_iFadeStep += i;
    }
    return i;
}
