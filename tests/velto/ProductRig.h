// The product without its plug-in core: the engine, the parameter manager, the
// program store and the product's process, wired as the core wires them, run
// on generated signals. Every parameter is stored once after the graph is
// built, which makes the graph's variable connections.
#pragma once

#include "Velto/process/CQELProcess.h"
#include "Velto/process/ParameterIndex.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/core/IStateChangeNotifier.h"
#include "qel/log/CPendingMessage.h"
#include "qel/state/CParameterManager.h"
#include "qel/state/CProgramManager.h"

#include <functional>
#include <string>
#include <vector>

// A stereo recording of the host outputs.
struct Rendering
{
    std::vector<float> vLeft;
    std::vector<float> vRight;
};

class CProductRig : public IParameterChangeListener,
                    public IParameterValueDescriber,
                    public IHostParameterChangeNotifier,
                    public IInternalParameterChangeNotifier,
                    public IStateChangeNotifier
{
public:
    explicit CProductRig(float fSampleRate = 44100.0f, int cActiveInputs = 2, int cActiveOutputs = 2);

    // IParameterChangeListener: the core's change listener hands the change on.
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float fNormalised) override;
    // IParameterValueDescriber
    int GetValueCount(int iIndex) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) override;
    // IHostParameterChangeNotifier: sets the parameter as host automation does.
    void SetParameterNotifyingHost(int iIndex, float fValue) override;
    void BeginParameterChangeGesture(int) override {}
    void EndParameterChangeGesture(int) override {}
    // IInternalParameterChangeNotifier: the product has no internal parameters.
    void InternalParameterChanged(int, int, const void*, bool, bool) override {}
    // IStateChangeNotifier
    bool ProgramNameChanged(const char*) override { return true; }

    // Sets a parameter by its display value (dB, ms, semitones, steps...).
    void Set(int iIndex, float fDisplay, int iSampleOffset = 0);
    void SetNormalised(int iIndex, float fNormalised, int iSampleOffset = 0);
    // Makes a line audible at 0 dB or silent.
    void SetLineVolume(int iLine, float fDecibels) { Set(LineParameterIndex(iLine, lp_volume), fDecibels); }

    // Runs cSamples of a stereo signal through the engine in host blocks.
    Rendering Run(int cSamples, const std::function<float(int, int)>& fnInput, int cBlock = 256);
    Rendering RunSilence(int cSamples) { return Run(cSamples, [](int, int) { return 0.0f; }); }
    void SetTempo(float fBeatsPerMinute) { m_Stream.SetTempo(fBeatsPerMinute); }

    // Loads a bank's XML text through the program store; the pending message
    // it left, as the core would print it ("" for none).
    bool LoadBankText(const char* szText, int cchText, std::string* pstrMessage);

    CAudioStreamHandle m_Stream;
    CParameterManager m_Parameters;
    CChannelManager m_Inputs;
    CChannelManager m_Outputs;
    CQELProcess m_Process;
    CProgramManager m_Programs;
    CPendingMessage m_Messages;
    bool m_bDefined = false;
    bool m_bBuilt = false;

private:
    float m_fSampleRate;
    int m_cActiveInputs;
    int m_cActiveOutputs;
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
