// A host of the real Velto Audio Unit, calling its entry functions directly:
// every test gets a home folder of its own, message boxes and launches are
// recorded instead of shown, and the unit is opened with the host's input
// callback set.
#pragma once

#include "au_layer/AUTestHost.h"

#include "Velto/audiounit/AUEntryPoints.h"
#include "Velto/audiounit/JuceAU.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CoreUnitHost : public ::testing::Test
{
public:
    static std::vector<std::string> s_vShown;

    float Parameter(ComponentInstance unit, int iIndex);
    void SetParameter(ComponentInstance unit, int iIndex, float fValue);

protected:
    CoreUnitHost();
    ~CoreUnitHost() override;

    // Opens a unit (formats set, not initialised) fed from m_input.
    ComponentInstance OpenUnit(uint32_t cInputs = 2, uint32_t cOutputs = 2, bool bInterleaved = false,
                               double dSampleRate = 44100.0);
    // Renders cFrames into the output buffers.
    OSStatus Render(ComponentInstance unit, CHostBuffers& output, uint32_t cFrames);
    std::vector<uint8_t> State(ComponentInstance unit);

    CInputSignal m_input;
    double m_dSampleTime = 0.0;

private:
    std::string m_strHome;
    std::string m_strOldHome;
};
