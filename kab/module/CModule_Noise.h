#pragma once

#include <cstdint>

#include "kab/module/CModule.h"

// White noise in [-1, 1) from a linear congruential generator. Every instance
// takes its seed from one process-wide counter, so two instances never play
// the same noise.
class CModule_Noise : public CModule
{
public:
    // The counter's value before any instance took a seed.
    static constexpr uint32_t kuFirstSeed = 0x001922F4u;

    CModule_Noise();
    // An instance with its own seed, which takes none from the counter.
    explicit CModule_Noise(uint32_t uSeed);
    ~CModule_Noise() override;

    bool Init() override;
    void Process(int cCount) override;

    uint32_t GetState() const { return m_uState; }
    // The generator's step: state x 69069 + 1 modulo 2^32, then modulo
    // 0xFFFFFFFF (the one value that changes is 0xFFFFFFFF, which becomes 0).
    static uint32_t NextState(uint32_t uState);

private:
    uint32_t m_uState;
    float* m_pOut;
};

CModule* CreateModule_Noise();
