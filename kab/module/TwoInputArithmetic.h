#pragma once

#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"
#include "kab/module/SampleLoops.h"

// Which operands a two-input operation takes: both inputs, input 0 and the
// module's constant (input 1 unconnected), or the constant and input 1 (input 0
// unconnected, for the operations whose order matters).
enum ArithmeticForm
{
    af_inputs,
    af_inputConstant,
    af_constantInput
};

// The block kernel a sub-block runs when its output is computed sample by
// sample: the operation itself, or one of the shortcuts an operation allows
// (an operand that leaves the other as it is makes a copy; a static factor
// scales the other input).
enum ArithmeticKernel
{
    ak_combine,
    ak_copyInput0,
    ak_copyInput1,
    ak_scaleInput0ByInput1,
    ak_scaleInput1ByInput0
};

// What an operation's Plan chose for the sub-block, after setting the output's
// flags.
struct ArithmeticPlan
{
    ArithmeticForm form;
    ArithmeticKernel kernel;
};

// The module skeleton shared by the two-input arithmetic operations: two inputs,
// a constant set by et_setValue, one output. TOperation supplies
//   static ArithmeticPlan Plan (const CInputManager&, float fConstant,
//                               COutputManager&): sets the output's flags
//       and picks the form and the block kernel;
//   static float Apply (float a, float b): a block sample;
//   static float Tick (float a, float b): a feedback-run sample, with its
//       denormal guard;
//   static void Combine (float* pOut, const float* pA, const float* pB, int):
//       the block kernel over two signals;
//   static constexpr bool kbTicksByBlock.
// An output flagged zero skips its samples; one flagged static is one Apply of
// the first samples.
template <class TOperation>
class CTwoInputArithmetic : public CModule
{
public:
    CTwoInputArithmetic()
    {
        m_bStablePreparation = true;
        m_cInputs = 2;
        m_cOutputs = 1;
    }

    bool Init() override
    {
        m_InputPorts.BindInput(0, &m_pIn0);
        m_InputPorts.BindInput(1, &m_pIn1);
        m_OutputPorts.BindOutput(0, &m_pOut);
        return true;
    }

    bool Prepare() override
    {
        const ArithmeticPlan plan = TOperation::Plan(m_InputPorts, m_fConstant, m_OutputPorts);
        // The static kernel stays in a local: copied through a member just
        // stored, the two halves of the member pointer would be read back
        // as one load that the processor cannot take from the two stores.
        BlockKernel pfnStatic = nullptr;
        switch (plan.form)
        {
        case af_inputs:
            m_pfnSample = &CTwoInputArithmetic::TickForm<af_inputs>;
            pfnStatic = &CTwoInputArithmetic::FillForm<af_inputs>;
            m_pfnBlock = &CTwoInputArithmetic::CombineInputs;
            break;
        case af_inputConstant:
            m_pfnSample = &CTwoInputArithmetic::TickForm<af_inputConstant>;
            pfnStatic = &CTwoInputArithmetic::FillForm<af_inputConstant>;
            m_pfnBlock = &CTwoInputArithmetic::CombineWithConstant<af_inputConstant>;
            break;
        case af_constantInput:
            m_pfnSample = &CTwoInputArithmetic::TickForm<af_constantInput>;
            pfnStatic = &CTwoInputArithmetic::FillForm<af_constantInput>;
            m_pfnBlock = &CTwoInputArithmetic::CombineWithConstant<af_constantInput>;
            break;
        }
        switch (plan.kernel)
        {
        case ak_combine:
            break;
        case ak_copyInput0:
            m_pfnBlock = &CTwoInputArithmetic::CopyInput<0>;
            break;
        case ak_copyInput1:
            m_pfnBlock = &CTwoInputArithmetic::CopyInput<1>;
            break;
        case ak_scaleInput0ByInput1:
            m_pfnBlock = &CTwoInputArithmetic::ScaleInputByFirstOfOther<0>;
            break;
        case ak_scaleInput1ByInput0:
            m_pfnBlock = &CTwoInputArithmetic::ScaleInputByFirstOfOther<1>;
            break;
        }
        if (m_OutputPorts.IsZero(0))
        {
            m_pfnBlock = &CTwoInputArithmetic::SkipOutput;
            m_pfnSample = &CTwoInputArithmetic::TickZero;
        }
        else if (m_OutputPorts.IsStatic(0))
        {
            m_pfnBlock = pfnStatic;
        }
        return true;
    }

    void Process(int cCount) override
    {
        (this->*m_pfnBlock)(cCount);
        m_pIn0 += cCount;
        m_pIn1 += cCount;
    }

    // A module on a feedback loop takes the loop on one input and, as a rule,
    // a signal on the other, so the operation on two inputs is the kernel of
    // most feedback runs: called directly it inlines here, saving an indirect
    // call per sample.
    void Tick() override
    {
        if (m_pfnSample == &CTwoInputArithmetic::TickForm<af_inputs>)
            TickForm<af_inputs>();
        else
            (this->*m_pfnSample)();
    }

    bool TicksByBlock() const override { return TOperation::kbTicksByBlock; }

    // The per-sample kernels of a feedback run as loops over the samples that
    // remain once the run's first sample is done; a silent output ticks one by
    // one.
    void TickBlock(int cCount) override
    {
        const float* pA = m_pIn0;
        const float* pB = m_pIn1;
        const float fConstant = m_fConstant;
        if (m_pfnSample == &CTwoInputArithmetic::TickForm<af_inputs>)
            WriteSamples(m_pOut, cCount, [=](int i) { return TOperation::Tick(pA[i], pB[i]); });
        else if (m_pfnSample == &CTwoInputArithmetic::TickForm<af_inputConstant>)
            WriteSamples(m_pOut, cCount,
                         [=](int i) { return TOperation::Tick(pA[i], fConstant); });
        else if (m_pfnSample == &CTwoInputArithmetic::TickForm<af_constantInput>)
            WriteSamples(m_pOut, cCount,
                         [=](int i) { return TOperation::Tick(fConstant, pB[i]); });
        else
        {
            CModule::TickBlock(cCount);
            return;
        }
        m_pIn0 += cCount;
        m_pIn1 += cCount;
    }

    bool HandleEvent(const CEvent& event) override
    {
        if (event.etType != et_setValue)
            return false;
        m_fConstant = event.fValue;
        return true;
    }

private:
    typedef void (CTwoInputArithmetic::*BlockKernel)(int cCount);
    typedef void (CTwoInputArithmetic::*SampleKernel)();

    // The operands of one sample in a form.
    template <ArithmeticForm form>
    float OperandA(const float* pA) const
    {
        return form == af_constantInput ? m_fConstant : *pA;
    }
    template <ArithmeticForm form>
    float OperandB(const float* pB) const
    {
        return form == af_inputConstant ? m_fConstant : *pB;
    }

    void SkipOutput(int cCount) { m_OutputPorts.Skip(0, cCount); }

    template <ArithmeticForm form>
    void FillForm(int cCount)
    {
        m_OutputPorts.FillStatic(0, cCount,
                                 TOperation::Apply(OperandA<form>(m_pIn0), OperandB<form>(m_pIn1)));
    }

    void CombineInputs(int cCount)
    {
        TOperation::Combine(m_pOut, m_pIn0, m_pIn1, cCount);
        m_pOut += cCount;
    }

    template <ArithmeticForm form>
    void CombineWithConstant(int cCount)
    {
        const float fConstant = m_fConstant;
        if (form == af_inputConstant)
        {
            const float* pA = m_pIn0;
            WriteSamples(m_pOut, cCount,
                         [=](int i) { return TOperation::Apply(pA[i], fConstant); });
        }
        else
        {
            const float* pB = m_pIn1;
            WriteSamples(m_pOut, cCount,
                         [=](int i) { return TOperation::Apply(fConstant, pB[i]); });
        }
    }

    template <int iInput>
    void CopyInput(int cCount)
    {
        CopySamples(m_pOut, iInput == 0 ? m_pIn0 : m_pIn1, cCount);
    }

    // The other input is static: its first sample is the factor of the whole
    // sub-block, and a factor within 1e-6 of 1 leaves the signal as it is.
    template <int iSignal>
    void ScaleInputByFirstOfOther(int cCount)
    {
        const float* pSignal = iSignal == 0 ? m_pIn0 : m_pIn1;
        const float fFactor = iSignal == 0 ? *m_pIn1 : *m_pIn0;
        if (IsNearOne(fFactor))
            CopySamples(m_pOut, pSignal, cCount);
        else
            WriteSamples(m_pOut, cCount,
                         [=](int i) { return TOperation::Apply(pSignal[i], fFactor); });
    }

    void TickZero()
    {
        *m_pOut++ = 0.0f;
        ++m_pIn0;
        ++m_pIn1;
    }

    template <ArithmeticForm form>
    void TickForm()
    {
        *m_pOut++ = TOperation::Tick(OperandA<form>(m_pIn0), OperandB<form>(m_pIn1));
        ++m_pIn0;
        ++m_pIn1;
    }

    float* m_pIn0 = nullptr;
    float* m_pIn1 = nullptr;
    float m_fConstant = 0.0f;
    float* m_pOut = nullptr;
    BlockKernel m_pfnBlock = nullptr;
    SampleKernel m_pfnSample = nullptr;
};
