// The product without its plug-in core, wired as the core wires it, run on
// generated signals in host blocks, with the transport's position moving on.
#pragma once

#include "support/WiredProduct.h"

#include <functional>
#include <string>
#include <vector>

// A stereo recording of the host outputs.
struct Rendering
{
    std::vector<float> vLeft;
    std::vector<float> vRight;
};

class CProductRig : public CWiredProduct
{
public:
    explicit CProductRig(float fSampleRate = 44100.0f, int cActiveInputs = 2, int cActiveOutputs = 2)
        : CWiredProduct(fSampleRate, cActiveInputs, cActiveOutputs), m_fSampleRate(fSampleRate)
    {
    }

    // Makes a line audible at 0 dB or silent.
    void SetLineVolume(int iLine, float fDecibels) { Set(LineParameterIndex(iLine, lp_volume), fDecibels); }

    // Runs cSamples of a stereo signal through the engine in host blocks.
    Rendering Run(int cSamples, const std::function<float(int, int)>& fnInput, int cBlock = 256);
    Rendering RunSilence(int cSamples) { return Run(cSamples, [](int, int) { return 0.0f; }); }
    void SetTempo(float fBeatsPerMinute) { m_Stream.SetTempo(fBeatsPerMinute); }

    // Loads a bank's XML text through the program store; the pending message
    // it left, as the core would print it ("" for none).
    bool LoadBankText(const char* szText, int cchText, std::string* pstrMessage);

private:
    float m_fSampleRate;
    long long m_iPosition = 0;
};

// Peak and RMS of a range of samples.
float Peak(const std::vector<float>& v, int iBegin = 0, int iEnd = -1);
float Rms(const std::vector<float>& v, int iBegin = 0, int iEnd = -1);
// The index of the largest absolute sample in a range.
int PeakIndex(const std::vector<float>& v, int iBegin = 0, int iEnd = -1);
// The fundamental in Hz of a periodic stretch, by normalised autocorrelation
// over the given range of frequencies.
float DominantFrequency(const std::vector<float>& v, int iBegin, int iEnd, float fSampleRate, float fLowHz = 60.0f,
                        float fHighHz = 2000.0f);
