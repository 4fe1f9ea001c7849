// A small product for the framework's tests: four exposed parameters (one of
// each kind of curve the framework treats differently), optional internal
// parameters, and a host that wires the parameter manager and the program
// store together the way the plug-in core does.
#pragma once

#include "qel/core/CQELProcessBase.h"
#include "qel/core/IProgramUpgrader.h"
#include "qel/state/CParameterManager.h"
#include "support/CoreWiring.h"

#include <string>
#include <vector>

enum TestParameter
{
    tp_gain = 0,  // linear -60..12 dB, 2 decimals
    tp_mode = 1,  // enum 0..2: "Chromatic", "Recursive", "Diatonic"
    tp_time = 2,  // cube root 0..1000 ms, 0 decimals
    tp_mix = 3,   // squared 0..100 %, 1 decimal
    tp_key = 4,   // internal, 4 bytes, default 7
    tp_tag = 5    // internal, 6 bytes, no default
};

const int kcTestExposed = 4;
const int kcTestInternal = 2;

// Defines the product's parameters; the internal ones only when asked.
bool DefineTestParameters(CParameterManager& parameters, bool bWithInternal);

// The product's value texts for enumerated parameters.
void DescribeTestValue(int iIndex, int iValue, char szText[16]);

struct ParameterChange
{
    int iSampleOffset;
    int iIndex;
    float fPlain;
    float fNormalised;
};

// The test product wired as the core wires it, recording what reaches it: every
// change with the program marked modified, every parameter set through the
// host, every program name.
class CTestHost : public CCoreWiring, public IProgramUpgrader
{
public:
    explicit CTestHost(int cPrograms = 4, bool bWithInternal = false, bool bWithUpgrader = true);

    void ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float fNormalised) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;
    void SetParameterNotifyingHost(int iIndex, float fValue) override;
    bool ProgramNameChanged(const char* szName) override;
    bool UpgradeProgram(juce::XmlElement* pProgram, int iFrom, int iTo) override;

    std::vector<ParameterChange> m_vChanges;
    std::vector<int> m_vHostNotified;
    std::vector<std::string> m_vNames;
    bool m_bAcceptUpgrade = false;
};

// The product's process: defines the parameters and two stereo channels each
// way, and turns every parameter change into one batch of engine events.
class CTestProcess : public CQELProcessBase
{
public:
    CTestProcess();

    bool DefineParameters() override;
    bool DefineChannels() override;

    // Whether processes built from now on define the internal parameters too.
    static bool s_bWithInternal;
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue) override;
    void DescribeValue(int iIndex, int iValue, char szText[16]) override;

    // Module key of the gain glide in the post chain.
    static const int kiGainKey = 10001;

    std::vector<ParameterChange> m_vChanges;
    bool m_bLastBatchPosted = false;
};

// Every exposed value of a manager, for comparing whole states.
std::vector<float> ExposedValues(CParameterManager& parameters);
