/*
 * Checks the arithmetic modules against small reference functions, one sample at a time. Most
 * tests pair input sources with an expected flag string, add event settings and a reference
 * lambda, and pass them to CheckKernelTable or CheckKernelCase, which compare every Instant's
 * output with the reference. Feed and TwoInputMatrix build the common sixteen pairings of source
 * kinds on two inputs. Guarded adds kfGuard only when the Instant has bTick set, which the
 * feedback tests below show to be the per-sample path. The remaining tests drive KernelRig or
 * StreamRig directly for edge values, self-feedback, event handling and registration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "KernelRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_2Add.h"
#include "kab/module/CModule_2Divide.h"
#include "kab/module/CModule_2Multiply.h"
#include "kab/module/CModule_2Subtract.h"
#include "kab/module/CModule_4Add.h"
#include "kab/module/CModule_Bounds.h"
#include "kab/module/CModule_Compare.h"
#include "kab/module/CModule_SelectIn.h"
#include "kab/module/CModule_Static.h"
#include "kab/module/CModule_Wrap.h"
#include "support/ModuleRegistration.h"

static const float kfNaN = std::numeric_limits<float>::quiet_NaN();
// Offset that the references add on the per-sample path. For example, adding two zero inputs in a
// feedback run yields exactly kfGuard rather than 0.
static const float kfGuard = 1e-8f;

// Samples of the changing sources: signs, zeros, values near the 1e-6
// thresholds, and lengths that keep the pairs moving against each other.
static const std::vector<float> kvA = {0.5f, -1.25f, 3.0f, 0.0f, 1e-7f, -2.0f, 7.5f, 1e-6f, 2.5f};
// kvA has 9 samples and kvB has 11, and the two lengths share no factor. The same (a, b) pair
// therefore comes back only after 99 samples, so every sample of one source meets many samples of
// the other.
static const std::vector<float> kvB = {2.0f, 0.25f, -3.0f, 1e-6f, 2e-6f, 0.0f,
                                       -0.5f, 4.0f, 5e-7f, 1.0f, -1e-6f};
// Values used for inputs 0 and 1 respectively whenever a row's source kind is S.
static const float kfStatic0 = 0.75f;
static const float kfStatic1 = -2.5f;

// A source by letter: U unconnected, Z silent, S constant, D changing.
static Source Feed(char cKind, float fStatic, const std::vector<float>& vSamples)
{
    // Any letter other than U, Z or S falls through to Changing, so 'D' relies on the default
    // branch.
    switch (cKind)
    {
    case 'U':
        return Unconnected();
    case 'Z':
        return Silent();
    case 'S':
        return Constant(fStatic);
    default:
        return Changing(vSamples);
    }
}

// Rows for every pairing of U, Z, S and D on inputs 0 (rows of the matrix) and
// 1 (columns), with the output flags expected for each.
static std::vector<KernelCase> TwoInputMatrix(const char* const prgszFlags[4][4])
{
    // The index into "UZSD" is the source kind. For example, prgszFlags[2][3] is the row where
    // input 0 is Constant(0.75) and input 1 is Changing(kvB).
    static const char kszKinds[] = "UZSD";
    std::vector<KernelCase> vRows;
    // Rows are pushed in row-major order, so the table's 4x4 layout maps directly onto the 16
    // cases.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            vRows.push_back({{Feed(kszKinds[r], kfStatic0, kvA), Feed(kszKinds[c], kfStatic1, kvB)},
                             prgszFlags[r][c]});
    return vRows;
}

static float Guarded(float fValue, const Instant& in)
{
    // Adds the guard only on ticks. Code paths that return an exact 0 bypass this helper, so the
    // zero stays exact on both paths.
    return in.bTick ? fValue + kfGuard : fValue;
}

TEST(TwoInputAdder, FlagsAndSamplesOnBothPathsFollowTheReference)
{
    static const char* const kprgszSilentConstant[4][4] = {
        {"zs", "zs", "s", "d"}, {"zs", "zs", "s", "d"}, {"s", "s", "s", "d"}, {"d", "d", "d", "d"}};
    static const char* const kprgszConstant[4][4] = {
        {"s", "zs", "s", "d"}, {"s", "zs", "s", "d"}, {"s", "s", "s", "d"}, {"d", "d", "d", "d"}};
    // c is the module's own constant. It stands in for input 1 when that input is unconnected.
    // With c = 0, an unconnected input 1 behaves like silence.
    for (const float c : {0.0f, 0.5f})
    {
        SCOPED_TRACE(c);
        // With c = 0.5, row U of the table gives "s" in column U and "zs" in column Z. The
        // unconnected input 1 adds 0.5, while a connected silent input 1 adds 0.
        CheckKernelTable(
            10, TwoInputMatrix(c == 0.0f ? kprgszSilentConstant : kprgszConstant),
            {{et_setValue, c, 0}},
            [c](const Instant& in) { return Guarded(in.Connected(1) ? in[0] + in[1] : in[0] + c, in); },
            zt_writesZero);
    }
}

TEST(TwoInputSubtractor, FlagsAndSamplesOnBothPathsFollowTheReference)
{
    // Unlike the adder, the constant table's row U reads "s" in column Z. When input 0 is
    // unconnected, the constant replaces input 0 rather than input 1: 0.5 - 0 is not silence.
    static const char* const kprgszSilentConstant[4][4] = {
        {"zs", "zs", "s", "d"}, {"zs", "zs", "s", "d"}, {"s", "s", "s", "d"}, {"d", "d", "d", "d"}};
    static const char* const kprgszConstant[4][4] = {
        {"s", "s", "s", "d"}, {"s", "zs", "s", "d"}, {"s", "s", "s", "d"}, {"d", "d", "d", "d"}};
    for (const float c : {0.0f, 0.5f})
    {
        SCOPED_TRACE(c);
        CheckKernelTable(12, TwoInputMatrix(c == 0.0f ? kprgszSilentConstant : kprgszConstant),
                         {{et_setValue, c, 0}},
                         [c](const Instant& in) {
                             // Input 0 is checked first, so when both inputs are unconnected the
                             // result is c - in[1], which is c itself if unconnected inputs read
                             // as 0.
                             if (!in.Connected(0))
                                 return Guarded(c - in[1], in);
                             if (!in.Connected(1))
                                 return Guarded(in[0] - c, in);
                             return Guarded(in[0] - in[1], in);
                         },
                         zt_writesZero);
    }
}

TEST(TwoInputMultiplier, FlagsAndSamplesOnBothPathsFollowTheReference)
{
    // A silent operand zeroes the product, so every row Z and column Z entry is "zs". With c = 0,
    // an unconnected input 1 also multiplies by 0, which makes column U all "zs".
    static const char* const kprgszSilentConstant[4][4] = {{"zs", "zs", "zs", "zs"},
                                                           {"zs", "zs", "zs", "zs"},
                                                           {"zs", "zs", "s", "d"},
                                                           {"zs", "zs", "d", "d"}};
    static const char* const kprgszConstant[4][4] = {{"zs", "zs", "zs", "zs"},
                                                     {"zs", "zs", "zs", "zs"},
                                                     {"s", "zs", "s", "d"},
                                                     {"d", "zs", "d", "d"}};
    for (const float c : {0.0f, 0.5f})
    {
        SCOPED_TRACE(c);
        CheckKernelTable(
            6, TwoInputMatrix(c == 0.0f ? kprgszSilentConstant : kprgszConstant),
            {{et_setValue, c, 0}},
            [c](const Instant& in) { return Guarded(in.Connected(1) ? in[0] * in[1] : in[0] * c, in); },
            zt_writesZero);
    }
}

// A divisor within 1e-6 of zero gives an exact 0 on both paths.
TEST(TwoInputDivider, FlagsAndSamplesOnBothPathsFollowTheReference)
{
    // A changing operand facing a silent one is expected to carry the three-letter "zsd" flags,
    // unlike the other modules' tables.
    static const char* const kprgszSilentConstant[4][4] = {{"zs", "zs", "s", "d"},
                                                           {"zs", "zs", "zs", "zsd"},
                                                           {"zs", "zs", "s", "d"},
                                                           {"zsd", "zsd", "d", "d"}};
    static const char* const kprgszConstant[4][4] = {{"zs", "zs", "s", "d"},
                                                     {"zs", "zs", "zs", "zsd"},
                                                     {"s", "zs", "s", "d"},
                                                     {"d", "zsd", "d", "d"}};
    for (const float c : {0.0f, 0.5f})
    {
        SCOPED_TRACE(c);
        CheckKernelTable(13, TwoInputMatrix(c == 0.0f ? kprgszSilentConstant : kprgszConstant),
                         {{et_setValue, c, 0}},
                         [c](const Instant& in) {
                             // The constant replaces the numerator when input 0 is unconnected. It
                             // replaces the divisor only when input 0 is connected and input 1 is
                             // not. For example, with c = 0.5, row S column U computes 0.75 / 0.5
                             // = 1.5.
                             const float fNumerator = in.Connected(0) ? in[0] : c;
                             const float fDivisor = in.Connected(0) && !in.Connected(1) ? c : in[1];
                             // This check also covers an unconnected input 1 read as the divisor.
                             // With both inputs unconnected and c = 0.5, the divisor is in[1], so
                             // the result is 0, matching "zs" at row U column U.
                             if (std::fabs(fDivisor) <= 1e-6f)
                                 return 0.0f;
                             return Guarded(fNumerator / fDivisor, in);
                         },
                         zt_writesZero);
    }
}

TEST(TwoInputModules, ConstantEdgesOfTheBlockKernels)
{
    const std::vector<float> vSignal = {0.3f, -1.7f, 2.9f, 1e-3f};
    struct Row
    {
        int iType;
        std::vector<Source> vInputs;
        float fConstant;
        const char* szFlags;
        // Expected sample for the signal sample x.
        float (*pfnExpected)(float x);
    };
    // Each row names the module type, its inputs and its constant. pfnExpected maps each signal
    // sample to the expected output, and the row also gives the exact flag string.
    const Row kprgRows[] = {
        // A constant of 1e-7 silences a product; 1.0000005 counts as 1 and copies.
        {mt_2Multiply, {Changing(vSignal), Unconnected()}, 1e-7f, "zs", [](float) { return 0.0f; }},
        {mt_2Multiply, {Changing(vSignal), Unconnected()}, 1.0000005f, "d", [](float x) { return x; }},
        {mt_2Multiply, {Changing(vSignal), Constant(1.0000005f)}, 0.0f, "d", [](float x) { return x; }},
        {mt_2Multiply, {Constant(0.9999995f), Changing(vSignal)}, 0.0f, "d", [](float x) { return x; }},
        {mt_2Multiply, {Constant(2.0f), Changing(vSignal)}, 0.0f, "d", [](float x) { return 2.0f * x; }},
        // Subtracting a constant within 1e-6 of zero is a copy.
        {mt_2Subtract, {Changing(vSignal), Unconnected()}, 5e-7f, "d", [](float x) { return x; }},
        {mt_2Subtract, {Unconnected(), Changing(vSignal)}, 2.0f, "d", [](float x) { return 2.0f - x; }},
        // Dividing by a constant: 1e-6 silences, 2e-6 divides.
        {mt_2Divide, {Changing(vSignal), Unconnected()}, 1e-6f, "zsd", [](float) { return 0.0f; }},
        {mt_2Divide, {Changing(vSignal), Unconnected()}, 2e-6f, "d", [](float x) { return x / 2e-6f; }},
        {mt_2Divide, {Unconnected(), Unconnected()}, 3.0f, "zs", [](float) { return 0.0f; }},
        // Adding a constant is always computed.
        {mt_2Add, {Changing(vSignal), Unconnected()}, 5e-7f, "d", [](float x) { return x + 5e-7f; }},
    };
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(::testing::Message() << "type " << row.iType << ", constant " << row.fConstant);
        KernelRig rig(row.iType, row.vInputs);
        rig.Set(et_setValue, row.fConstant);
        // 21 samples cover the 4-sample signal five times plus one, so sample i is checked against
        // vSignal[i % 4]. For example, i = 5 checks vSignal[1] = -1.7.
        rig.Run(21);
        ASSERT_EQ(rig.Flags(), row.szFlags);
        for (int i = 0; i < 21; ++i)
            ASSERT_TRUE(SameSample(rig.Host()[i], row.pfnExpected(vSignal[i % vSignal.size()])));
        // When the flags start with 'z', the module's buffer must still hold kfUnwritten. The host
        // nonetheless received the expected zeros, so the module itself never wrote them.
        if (rig.Flags()[0] == 'z')
        {
            EXPECT_EQ(rig.Buffer()[0], KernelRig::kfUnwritten);
        }
    }
}

// A divisor that is not a number divides, on both paths.
TEST(TwoInputDivider, NotANumberDivisorGivesNotANumber)
{
    for (const bool bLoop : {false, true})
    {
        // The divisor alternates between not a number and 2. The fabs test against 1e-6 is false
        // for not a number, so the division runs and 1 / NaN gives NaN.
        KernelRig rig(mt_2Divide, {Constant(1.0f), Changing({kfNaN, 2.0f})}, bLoop);
        rig.Run(4);
        EXPECT_TRUE(std::isnan(rig.Host()[0]));
        // The second sample is 1 / 2, plus the guard only in the feedback run.
        EXPECT_TRUE(SameSample(rig.Host()[1], bLoop ? 0.5f + kfGuard : 0.5f));
    }
}

// Adding two zeros writes 0 by block but 1e-8 in a feedback run.
TEST(TwoInputAdder, DenormalGuardOnlyInFeedbackRuns)
{
    for (const bool bLoop : {false, true})
    {
        // Both inputs are single-sample changing sources of 0, so every sample is 0 + 0, and the
        // only difference between the paths is the guard.
        KernelRig rig(mt_2Add, {Changing({0.0f}), Changing({0.0f})}, bLoop);
        rig.Run(8);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(rig.Host()[i], bLoop ? kfGuard : 0.0f);
    }
}

// An adder fed by its own output through input 0 accumulates the constant and
// the guard once per sample, also across sub-blocks.
TEST(TwoInputAdder, SelfLoopAccumulatesSampleBySample)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.AddModule(mt_2Add, ct_post, 1));
    // Output 0 of module 1 goes back into its own input 0, while input 1 stays unconnected. The
    // constant posted below is therefore what gets added on each sample.
    ASSERT_TRUE(stream.Connect(ct_post, 1, 0, ct_post, 1, 0));
    rig.MapOutput(0, 1);
    stream.Start();
    rig.Post({MakeEvent(0, ct_post, 1, et_setValue, 0.25f)});
    // A running sum updated in the same order the reference uses: constant first, then guard.
    // Sample 0 expects 0.25 + kfGuard. ASSERT_EQ demands bit-exact agreement with this rounding
    // order.
    float fExpected = 0.0f;
    // The second pass of 100 continues from the first pass's last value, so the loop state must
    // survive across calls to Run.
    for (const int cPass : {256, 100})
    {
        rig.Run(cPass);
        for (int i = 0; i < cPass; ++i)
        {
            fExpected = fExpected + 0.25f + kfGuard;
            ASSERT_EQ(rig.Output(0)[i], fExpected) << "sample " << i;
        }
    }
}

// Every pattern of constant and changing inputs picks its own kernel; silent
// and unconnected inputs count as constant 0. Values are exact in binary so
// that the order of summation does not matter.
TEST(FourInputAdder, EveryPatternOfConstantInputsOnBothPaths)
{
    const float kprgfStatic[4] = {0.75f, -2.5f, 1.5f, 0.125f};
    const std::vector<float> kprgvSamples[4] = {{0.5f, -1.25f, 3.0f, 0.0f, 2.75f, -2.0f, 7.5f},
                                                {2.0f, 0.25f, -3.0f, 1.0f, 0.0f, -0.5f, 4.0f, 1.5f},
                                                {-0.375f, 6.0f, 0.0f, 1.25f, -7.0f},
                                                {1.0f, -0.0625f, 2.5f, -4.0f, 0.5f, 3.75f}};
    std::vector<KernelCase> vRows;
    // Bit k of mStatic makes input k constant, otherwise changing. For example, 5 (binary 0101)
    // makes inputs 0 and 2 constant and inputs 1 and 3 changing. Only 15 expects "s".
    for (int mStatic = 0; mStatic < 16; ++mStatic)
    {
        std::vector<Source> vInputs;
        for (int k = 0; k < 4; ++k)
            vInputs.push_back((mStatic >> k) & 1 ? Constant(kprgfStatic[k])
                                                 : Changing(kprgvSamples[k]));
        vRows.push_back({vInputs, mStatic == 15 ? "s" : "d"});
    }
    // In these extra rows, silent and unconnected inputs mix with constants. Only a changing input
    // or the Plain source gives anything other than a static flag.
    vRows.push_back({{Unconnected(), Unconnected(), Unconnected(), Unconnected()}, "zs"});
    vRows.push_back({{Silent(), Unconnected(), Silent(), Silent()}, "zs"});
    vRows.push_back({{Silent(), Constant(0.5f), Unconnected(), Unconnected()}, "s"});
    vRows.push_back({{Silent(), Changing(kprgvSamples[1]), Unconnected(), Constant(0.5f)}, "d"});
    vRows.push_back({{Plain(kprgvSamples[0]), Constant(0.5f), Unconnected(), Silent()}, ""});
    CheckKernelTable(11, vRows, {},
                     [](const Instant& in) { return Guarded(in[0] + in[1] + in[2] + in[3], in); },
                     zt_writesValue);
}

TEST(Comparator, EveryOperatorAgainstAnInputOrTheConstant)
{
    // Pairs line up sample by sample: equal, within 1e-6, apart, not a number.
    const std::vector<float> vA = {0.1f, 0.1000005f, 2.0f, -1.0f, kfNaN, 0.5f, 3.0f, 0.5f};
    const std::vector<float> vB = {0.1f, 0.1f, 1.0f, -1.0f, 0.5f, kfNaN, 3.5f, 0.5000005f};
    // No entry contains 'z', even where the output is constantly 0. For example, operator 0 with
    // both inputs unconnected compares 0 with c = 0.5.
    static const char* const kprgszFlags[4][4] = {
        {"s", "s", "s", "d"}, {"s", "s", "s", "d"}, {"s", "s", "s", "d"}, {"d", "d", "d", "d"}};
    const std::vector<KernelCase> vRows = TwoInputMatrix(kprgszFlags);
    std::vector<KernelCase> vPairs = {{{Changing(vA), Changing(vB)}, "d"},
                                      {{Changing(vA), Unconnected()}, "d"},
                                      {{Constant(0.5f), Constant(0.5000005f)}, "s"},
                                      {{Constant(kfNaN), Constant(kfNaN)}, "s"}};
    const float c = 0.5f;
    // 7 and -1 fall to the reference's default branch, so out-of-range operator values are
    // expected to act like operator 0.
    for (const int iOperator : {0, 1, 2, 3, 4, 5, 7, -1})
    {
        SCOPED_TRACE(::testing::Message() << "operator " << iOperator);
        const auto fnReference = [iOperator, c](const Instant& in) {
            const float a = in[0];
            const float b = in.Connected(1) ? in[1] : c;
            // This branch is needed for operator 1, because fabs(a - b) > 1e-6 is false when
            // either value is not a number. Without it, not-equal would give 0.
            if (std::isnan(a) || std::isnan(b))
                return iOperator == 1 ? 1.0f : 0.0f;
            bool bHolds;
            switch (iOperator)
            {
            // Differences within 1e-6 count as equal. So 0.1000005 against 0.1, about 5e-7 apart,
            // gives 0 here and 1 for operators 0, 4 and 5.
            case 1: bHolds = std::fabs(a - b) > 1e-6f; break;
            case 2: bHolds = a < b; break;
            case 3: bHolds = a > b; break;
            case 4: bHolds = a <= b; break;
            case 5: bHolds = a >= b; break;
            default: bHolds = std::fabs(a - b) <= 1e-6f; break;
            }
            return bHolds ? 1.0f : 0.0f;
        };
        // The operator travels in the event's integer field, while et_setValue carries the float
        // constant.
        const std::vector<Setting> vSettings = {{et_setValue, c, 0},
                                                {et_setComparisonOperator, 0.0f, iOperator}};
        // The same reference and settings are checked against both the full source matrix and the
        // hand-picked pairs.
        CheckKernelTable(38, vRows, vSettings, fnReference, zt_skips);
        CheckKernelTable(38, vPairs, vSettings, fnReference, zt_skips);
    }
}

TEST(InputSelector, FlagsAndSelectionOnBothPaths)
{
    const std::vector<float> vSelector = {0.0f, 0.49f, 0.5f, 0.51f, 1.0f, kfNaN, -3.0f};
    const std::vector<float> vA = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    const std::vector<float> vB = {-1.0f, -2.0f, -3.0f, -4.0f, -5.0f};
    struct Row
    {
        KernelCase kernelCase;
        float fConstant;
    };
    const Row kprgRows[] = {
        {{{Unconnected(), Unconnected(), Unconnected()}, "zs"}, 0.0f},
        {{{Unconnected(), Unconnected(), Unconnected()}, "s"}, 2.0f},
        {{{Silent(), Silent(), Changing(vSelector)}, "zs"}, 0.0f},
        // A silent input 0 with a constant in place of input 1 is not silence.
        {{{Silent(), Unconnected(), Constant(1.0f)}, "s"}, 2.0f},
        // 0.5 exactly, and not a number, select input 1.
        {{{Constant(3.0f), Constant(4.0f), Constant(0.5f)}, "s"}, 0.0f},
        {{{Constant(3.0f), Constant(4.0f), Constant(kfNaN)}, "s"}, 0.0f},
        {{{Constant(3.0f), Changing(vB), Constant(0.2f)}, ""}, 0.0f},
        {{{Changing(vA), Constant(4.0f), Constant(0.7f)}, "d"}, 0.0f},
        {{{Changing(vA), Unconnected(), Constant(0.9f)}, "d"}, 3.0f},
        {{{Changing(vA), Unconnected(), Changing(vSelector)}, "d"}, 3.0f},
        {{{Changing(vA), Changing(vB), Changing(vSelector)}, "d"}, 0.0f},
        {{{Constant(3.0f), Silent(), Changing(vSelector)}, ""}, 0.0f},
        {{{Silent(), Changing(vB), Changing(vSelector)}, ""}, 0.0f},
    };
    for (const Row& row : kprgRows)
    {
        const float c = row.fConstant;
        CheckKernelCase(39, row.kernelCase, {{et_setValue, c, 0}},
                        [c](const Instant& in) {
                            // A selector of 0.49 picks input 0. Selectors of 0.5, 0.51 and not a
                            // number pick the other side, because NaN < 0.5 is false.
                            if (in[2] < 0.5f)
                                return in[0];
                            return in.Connected(1) ? in[1] : c;
                        },
                        zt_skips);
    }
}

TEST(Bounds, ClampOnBothPathsForDefaultCrossedAndShiftedBounds)
{
    const std::vector<float> vSignal = {-3.0f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 3.0f, kfNaN, 1.5f};
    struct Row
    {
        float fLower;
        float fUpper;
        // Flags for U, Z, S (1.5) and D.
        const char* prgszFlags[4];
    };
    const Row kprgRows[] = {
        {-1.0f, 1.0f, {"zs", "zs", "s", "d"}},
        {0.0f, 0.0f, {"zs", "zs", "s", "d"}},
        {0.25f, 2.0f, {"s", "s", "s", "d"}},
        {-2.0f, -0.5f, {"s", "s", "s", "d"}},
        {2.0f, 1.0f, {"s", "s", "s", "d"}},
    };
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(::testing::Message() << "bounds " << row.fLower << " " << row.fUpper);
        const std::vector<KernelCase> vRows = {{{Unconnected()}, row.prgszFlags[0]},
                                               {{Silent()}, row.prgszFlags[1]},
                                               {{Constant(1.5f)}, row.prgszFlags[2]},
                                               {{Changing(vSignal)}, row.prgszFlags[3]}};
        const float fLower = row.fLower;
        const float fUpper = row.fUpper;
        CheckKernelTable(33, vRows,
                         {{et_setLowerBound, fLower, 0}, {et_setUpperBound, fUpper, 0}},
                         [=](const Instant& in) {
                             const float x = in[0];
                             // Starting from the upper bound covers every x at or above it.
                             // Crossed bounds still clamp every value, with the lower bound taking
                             // priority.
                             float fClamped = fUpper;
                             // Not a number maps to the lower bound. With crossed bounds 2 and 1,
                             // any x up to 2 becomes 2, so x < fUpper never selects x.
                             if (std::isnan(x) || x <= fLower)
                                 fClamped = fLower;
                             else if (x < fUpper)
                                 fClamped = x;
                             return Guarded(fClamped, in);
                         },
                         zt_writesValue);
    }
}

TEST(Bounds, DefaultsAndCrossedBoundsByExample)
{
    // No bounds are set, so the first run shows the defaults -1 and 1.
    KernelRig rig(mt_bounds, {Changing({-3.0f, 0.5f, 3.0f, 0.0f})});
    rig.Run(4);
    EXPECT_EQ(rig.Host(), (std::vector<float>{-1.0f, 0.5f, 1.0f, 0.0f}));
    rig.Set(et_setLowerBound, 2.0f);
    // Settings made between runs apply from the next run. With crossed bounds, 3 clamps to 1 and
    // every other sample clamps to 2.
    rig.Set(et_setUpperBound, 1.0f);
    rig.Run(4);
    EXPECT_EQ(rig.Host(), (std::vector<float>{2.0f, 2.0f, 1.0f, 2.0f}));
}

// Values exact in binary, so the reference can compute in double.
TEST(Wrap, WrapsIntoTheModulusOnBothPaths)
{
    const std::vector<float> vSignal = {2.25f, -0.25f, -1.0f, 0.0f, 0.75f, 3.5f, -2.5f, 1.0f, -7.75f};
    const std::vector<KernelCase> vRows = {{{Unconnected()}, "zs"},
                                           {{Silent()}, "zs"},
                                           {{Constant(-0.25f)}, "s"},
                                           {{Changing(vSignal)}, "d"}};
    for (const float m : {1.0f, 0.5f, 2.5f, -1.0f})
    {
        SCOPED_TRACE(::testing::Message() << "modulus " << m);
        CheckKernelTable(27, vRows, {{et_setValue, m, 0}},
                         [m](const Instant& in) {
                             const double x = in[0];
                             // A truncated remainder, then shifted by m when x and m have opposite
                             // signs, so the result takes m's sign. For example, x = 2.25 and m =
                             // -1 gives 0.25, then -0.75. Also, x = -1 and m = 1 gives 0, then 1.
                             double r = x - std::trunc(x / m) * m;
                             if (x * m < 0.0)
                                 r += m;
                             return static_cast<float>(r);
                         },
                         zt_writesValue);
    }
}

TEST(Wrap, ExamplesAndValuesNoIntegerCanHold)
{
    const float kfInfinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        float x;
        float m;
        float fExpected;
    };
    // -3e9 is a whole negative multiple of 1, so like -1 it gives the modulus 1 instead of 0.
    const Row kprgRows[] = {
        {2.25f, 1.0f, 0.25f},
        {-0.25f, 1.0f, 0.75f},
        // An exact negative multiple gives the modulus, not 0.
        {-1.0f, 1.0f, 1.0f},
        // Non-finite input passes unchanged; a modulus of 0 gives 0.
        {kfInfinity, 1.0f, kfInfinity},
        {-kfInfinity, 1.0f, -kfInfinity},
        {kfNaN, 1.0f, kfNaN},
        {2.25f, 0.0f, 0.0f},
        {-3.0f, -0.0f, 0.0f},
        // Quotients beyond the 32-bit range take the exact remainder.
        {1e10f, 0.75f, 0.25f},
        {3e9f, 1.0f, 0.0f},
        {-3e9f, 1.0f, 1.0f},
        {1.0f, 1e-38f, std::fmod(1.0f, 1e-38f)},
        {2.5f, kfNaN, kfNaN},
    };
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(::testing::Message() << row.x << " wrapped by " << row.m);
        // Each value is checked on both paths, and the module output is expected to be free of the
        // guard in either case.
        for (const bool bLoop : {false, true})
        {
            KernelRig rig(mt_wrap, {Changing({row.x})}, bLoop);
            rig.Set(et_setValue, row.m);
            rig.Run(3);
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(SameSample(rig.Host()[i], row.fExpected));
        }
    }
}

TEST(StaticValue, WritesItsValueEvenWhenFlaggedSilent)
{
    struct Row
    {
        float fValue;
        const char* szFlags;
    };
    // Values within 1e-6 of zero, including exactly -1e-6, expect "zs", but the module still
    // writes the value into its buffer. Not a number expects "s".
    const Row kprgRows[] = {{5e-7f, "zs"}, {0.0f, "zs"}, {-1e-6f, "zs"}, {0.5f, "s"}, {kfNaN, "s"}};
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(row.fValue);
        KernelRig rig(mt_static, {});
        rig.Set(et_setValue, row.fValue);
        // Two pass lengths check that the value and flags hold after the first run and after a
        // longer second one.
        for (const int cPass : {37, 200})
        {
            rig.Run(cPass);
            EXPECT_EQ(rig.Flags(), row.szFlags);
            for (int i = 0; i < cPass; ++i)
                ASSERT_TRUE(SameSample(rig.Buffer()[i], row.fValue));
        }
    }
}

// Each module takes its own event types and refuses every other.
TEST(ArithmeticModules, EventsTheyHandleAndEventsTheyRefuse)
{
    struct Row
    {
        int iType;
        std::vector<int> vHandled;
    };
    const Row kprgRows[] = {
        {mt_2Add, {et_setValue}},
        {mt_2Subtract, {et_setValue}},
        {mt_2Multiply, {et_setValue}},
        {mt_2Divide, {et_setValue}},
        {mt_4Add, {}},
        {mt_compare, {et_setValue, et_setComparisonOperator}},
        {mt_selectIn, {et_setValue}},
        {mt_bounds, {et_setUpperBound, et_setLowerBound}},
        {mt_wrap, {et_setValue}},
        {mt_static, {et_setValue}},
    };
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(row.iType);
        KernelRig rig(row.iType, {});
        // 10001 matches none of the handled types listed for any row, so every module must refuse
        // it.
        const int kprgTypes[] = {et_setValue,      et_setComparisonOperator, et_setUpperBound,
                                 et_setLowerBound, et_setGate,               et_setSize,
                                 10001};
        for (const int etType : kprgTypes)
        {
            CEvent event = MakeEvent(0, ct_post, KernelRig::kiModule, etType, 3.0f, 3);
            const bool bHandled =
                std::find(row.vHandled.begin(), row.vHandled.end(), etType) != row.vHandled.end();
            // HandleEvent must return true exactly for the row's listed types. mt_4Add has an
            // empty list and so refuses all of them.
            EXPECT_EQ(rig.Module().HandleEvent(event), bHandled) << "event " << etType;
        }
    }
}

TEST(ArithmeticModules, RegisteredUnderTheirTypeIds)
{
    // The first count beside each typeid matches the inputs the tests feed: two for most modules,
    // four for the four-input adder, three for the selector, one for bounds and wrap, and none for
    // the static value.
    ExpectRegisteredUnderTheirTypeIds({
        {mt_2Add, typeid(CModule_2Add), 2, 1},      {mt_2Subtract, typeid(CModule_2Subtract), 2, 1},
        {mt_2Multiply, typeid(CModule_2Multiply), 2, 1},  {mt_2Divide, typeid(CModule_2Divide), 2, 1},
        {mt_4Add, typeid(CModule_4Add), 4, 1},      {mt_compare, typeid(CModule_Compare), 2, 1},
        {mt_selectIn, typeid(CModule_SelectIn), 3, 1},  {mt_bounds, typeid(CModule_Bounds), 1, 1},
        {mt_wrap, typeid(CModule_Wrap), 1, 1},      {mt_static, typeid(CModule_Static), 0, 1},
    });
}
