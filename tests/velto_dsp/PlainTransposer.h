/*
 * A two-voice grain pitch shifter modelled sample by sample. Process writes each input into a
 * circular record, and voices A and B read it back at the ratio's speed under a cosine fade. Near
 * the end of its grain a voice flags the other to start at the write point, so the two crossfade
 * in turn. Grain holds and start offsets come from rand(), so matching output needs the same seed
 * and the same call order.
 */
#pragma once

// The grain transposer's plain reference model, for the tests that hold the
// transposer's sample path to it bit for bit.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// The transposer as plainly described, every fade rotated step by step: the
// reference that Process (float) must follow to the bit, rand() draws and
// all.
class PlainTransposer
{
public:
    explicit PlainTransposer(float fLengthFactor)
        : m_fBase(60.0f * fLengthFactor), m_vRecord(static_cast<size_t>(44100.0f * m_fBase / 500.0f))
    {
        Restart();
    }

    void SetSampleRate(float fRate)
    {
        m_fRate = fRate;
        m_vRecord.assign(static_cast<size_t>(fRate * m_fBase / 500.0f), 0.0f);
        Restart();
    }

    void Reset()
    {
        std::fill(m_vRecord.begin(), m_vRecord.end(), 0.0f);
        Restart();
    }

    void SetRatio(float fRatio)
    {
        // Clamps to [0.5, 2], and the negated test also sends NaN to 0.5. The compensation is
        // recomputed only on a change above 1e-6 and is capped at the base, so ratios below 1 give
        // the base; with a base of 60, ratio 2 gives 60 − 24.663 × ln 2 ≈ 42.90.
        fRatio = !(fRatio > 0.5f) ? 0.5f : std::min(fRatio, 2.0f);
        if (std::fabs(fRatio - m_fRatio) > 1e-6f)
            m_fCompensation =
                std::min(static_cast<float>(m_fBase - 24.663034439086914 * std::log(static_cast<double>(fRatio))),
                         m_fBase);
        m_fRatio = fRatio;
    }

    float Process(float x)
    {
        // The sample is stored before the voices read, so a grain reading at the write point sees
        // the current input.
        m_vRecord[m_iWrite] = x;
        const float a = m_A.Next(m_vRecord);
        const float b = m_B.Next(m_vRecord);
        // At most one hand-off is served per sample, and A's goes first.
        if (m_A.bStartOther)
        {
            m_A.bStartOther = false;
            StartB();
        }
        else if (m_B.bStartOther)
        {
            m_B.bStartOther = false;
            StartA();
        }
        if (++m_iWrite == static_cast<int>(m_vRecord.size()))
            m_iWrite = 0;
        return a + b;
    }

    float GetCompensation() const { return m_fCompensation; }

private:
    struct Voice
    {
        float fRate = 1.0f, fGrain = 0.0f, fElapsed = 0.0f, fPosition = 0.0f, fMs = 1000.0f / 44100.0f;
        float s = 0.0f, c = 1.0f, fCoefficient = 0.0014247586f, fSampleRate = 44100.0f;
        int iState = 0;
        bool bStartOther = false;

        void Start(float fRatio, int iIndex, float fHold, int nLength)
        {
            fRate = fRatio;
            // Starts half a record behind the given index. C++ % keeps the sign, so a negative
            // remainder is wrapped once: index 10 in 100 samples gives −40, then 60.
            int iRead = (iIndex - nLength / 2) % nLength;
            fPosition = static_cast<float>(iRead < 0 ? iRead + nLength : iRead);
            fElapsed = 0.0f;
            iState = 1;
            fGrain = fHold + 24.0f + 24.0f;
            fCoefficient = 130.8997f / fSampleRate;
        }

        float Next(const std::vector<float>& vRecord)
        {
            if (iState == 0)
                return 0.0f;
            const int nLength = static_cast<int>(vRecord.size());
            const int i = static_cast<int>(fPosition);
            const float f = fPosition - static_cast<float>(i);
            const float fSample = (1.0f - f) * vRecord[i] + f * vRecord[i + 1 < nLength ? i + 1 : 0];
            fPosition += fRate;
            if (fPosition >= static_cast<float>(nLength))
                fPosition -= static_cast<float>(nLength);
            float fEnvelope = 1.0f;
            // State 1 fades in, 2 holds at full gain without turning the oscillator, 3 fades out
            // and 0 is silent; elapsed time is in milliseconds.
            if (iState == 2)
            {
                fElapsed += fMs;
                if (fElapsed >= fGrain - 24.0f)
                {
                    bStartOther = true;
                    // With c at −1 the fade-out starts at full gain while the other voice fades
                    // in.
                    c = -1.0f;
                    s = 0.0f;
                    iState = 3;
                }
            }
            else
            {
                // Coupled-form rotation: the c step uses the new s, which keeps the pair on a
                // stable circle.
                s = s - fCoefficient * c;
                c = c + fCoefficient * s;
                fEnvelope = 0.5f - 0.5f * c;
                fElapsed += fMs;
                if (iState == 1 && fElapsed >= 24.0f)
                    iState = 2;
                else if (iState == 3 && fElapsed >= fGrain)
                    iState = 0;
            }
            return fEnvelope * fSample;
        }
    };

    void Restart()
    {
        m_iWrite = 0;
        for (Voice* p : {&m_A, &m_B})
        {
            p->fSampleRate = m_fRate;
            p->fMs = 1000.0f / m_fRate;
            p->fElapsed = 0.0f;
            p->fPosition = 0.0f;
            p->iState = 0;
            p->bStartOther = false;
        }
        StartA();
    }

    void StartA()
    {
        // The hold is drawn in ms from 5 to 5 + nRange − 1, with nRange at least 1; a base of 60
        // at ratio 1 gives 5 to 11.
        const int nRange = std::max(1, static_cast<int>((m_fBase - 53.0f) / m_fRatio));
        const float fHold = static_cast<float>(std::rand() % nRange) + 5.0f;
        m_A.Start(m_fRatio, m_iWrite, fHold, static_cast<int>(m_vRecord.size()));
    }

    void StartB()
    {
        // B's hold is the top of A's range, 12 for a base of 60 at ratio 1, and B starts up to 99
        // samples behind the write point.
        const float fHold = (m_fBase - 53.0f) / m_fRatio + 5.0f;
        m_B.Start(m_fRatio, m_iWrite - std::rand() % 100, fHold, static_cast<int>(m_vRecord.size()));
    }

    // Declared before m_vRecord and m_fCompensation, whose initialisers read it, so it must stay
    // first.
    float m_fBase;
    float m_fRate = 44100.0f;
    float m_fRatio = 1.0f;
    float m_fCompensation = m_fBase;
    std::vector<float> m_vRecord;
    int m_iWrite = 0;
    Voice m_A, m_B;
};
