/*
 * Checks the base process contract. A bare CQELProcessBase succeeds at the initialise, define and
 * build steps, in the order these tests call them, while defining nothing and leaving text buffers
 * untouched. The test product, wired to a parameter manager through a listener, defines its
 * parameters and channels and receives each change with its sample offset and plain value.
 */
#include "TestProduct.h"

#include "kab/flow/CAudioStreamHandle.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/CQELProcessBase.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/stream/CStreamSink.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ProcessBase, AProcessThatOverridesNothingDoesNothing)
{
    // Every collaborator lives on the stack in this scope, so all of them outlive the process that
    // holds pointers to them.
    CQELProcessBase process;
    CAudioStreamHandle engine;
    CParameterManager parameters;
    CChannelManager inputs;
    CChannelManager outputs;
    CStreamSink sink;
    EXPECT_TRUE(process.Initialise(&engine, &parameters, &inputs, &outputs, &sink));
    EXPECT_TRUE(process.DefineParameters());
    EXPECT_TRUE(process.DefineChannels());
    // The build step is given a value of 0, as in the other test; the default implementation still
    // reports success.
    EXPECT_TRUE(process.BuildGraph(0.0f));
    EXPECT_EQ(parameters.GetExposedParameterCount(), 0);
    EXPECT_EQ(inputs.GetChannelCount(), 0);
    EXPECT_EQ(process.GetInputCount(), 0);
    EXPECT_EQ(process.GetOutputCount(), 0);
    EXPECT_EQ(process.GetProgramCount(), 0);
    // These are the values a subclass inherits when it overrides neither method.
    EXPECT_EQ(process.GetTimingGranularity(), 1);
    EXPECT_EQ(process.GetMaxInternalPPQCounter(), 16);
    EXPECT_FALSE(process.IsAccumulatingOutput());

    // By default an unknown command id is not handled and every program upgrade is refused.
    EXPECT_FALSE(process.HandleCommand(100003, 0));
    juce::XmlElement program("Program");
    EXPECT_FALSE(process.UpgradeProgram(&program, 0, 1));
    // The buffer is prefilled so that the final check shows none of the three text hooks wrote
    // into it.
    char szText[16] = "untouched";
    process.DescribeValue(0, 1, szText);
    process.AdjustValueText(0, szText);
    process.AdjustDisplayText(0, szText);
    EXPECT_STREQ(szText, "untouched");
}

namespace
{
// The parameter path of the host-facing processor in miniature: every change
// of an exposed parameter goes to the process.
class CForwarder : public IParameterChangeListener
{
public:
    explicit CForwarder(CQELProcessBase& process) : m_Process(process) {}
    // The last argument is left unnamed and dropped: only the offset, index and plain value are
    // passed on.
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float) override
    {
        m_Process.ParameterChanged(iSampleOffset, iIndex, fPlain);
    }
    // Held by reference, so the process must outlive the forwarder.
    CQELProcessBase& m_Process;
};
}

TEST(ProcessBase, TheTestProductDefinesItselfAndDrivesItsEngine)
{
    CAudioStreamHandle engine;
    CTestProcess process;
    CStreamSink sink;
    CParameterManager parameters;
    CChannelManager inputs;
    CChannelManager outputs;
    CForwarder forwarder(process);
    // Changes set through the manager reach the process only through this forwarder.
    parameters.SetParameterChangeListener(&forwarder);

    ASSERT_TRUE(process.Initialise(&engine, &parameters, &inputs, &outputs, &sink));
    ASSERT_TRUE(process.DefineParameters());
    ASSERT_TRUE(process.DefineChannels());
    ASSERT_TRUE(process.BuildGraph(0.0f));
    EXPECT_EQ(parameters.GetExposedParameterCount(), kcTestExposed);
    EXPECT_EQ(inputs.GetChannelCount(), process.GetInputCount());
    EXPECT_EQ(outputs.GetChannelCount(), process.GetOutputCount());
    EXPECT_TRUE(outputs.IsStereoPair(1));
    EXPECT_EQ(process.GetTimingGranularity(), 16);

    // Normalised 0.5 for gain arrives as plain -24, and 1.0 for mode as plain 2. The process
    // therefore sees plain values converted from the manager's normalised ones, while the sample
    // offsets pass through unchanged.
    parameters.SetParameterValue(32, tp_gain, 0.5f);
    parameters.SetParameterValue(48, tp_mode, 1.0f);
    ASSERT_EQ(process.m_vChanges.size(), 2u);
    EXPECT_EQ(process.m_vChanges[0].iSampleOffset, 32);
    EXPECT_EQ(process.m_vChanges[0].fPlain, -24.0f);
    EXPECT_EQ(process.m_vChanges[1].iIndex, tp_mode);
    EXPECT_EQ(process.m_vChanges[1].fPlain, 2.0f);
    // The test product records whether the last batch of changes was posted.
    EXPECT_TRUE(process.m_bLastBatchPosted);

    char szText[16] = "";
    // The buffer starts empty, and plain mode 2, the value set above, is described by its name.
    process.DescribeValue(tp_mode, 2, szText);
    EXPECT_STREQ(szText, "Diatonic");
}
