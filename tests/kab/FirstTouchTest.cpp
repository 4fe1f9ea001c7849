// How a pass hands out first touches of memory that the system zeroes when it
// is first touched: some for pages needed soon, for every 64 samples, and
// more for any page, but none for later in the pass after a rate change,
// which touches the pages its modules have just made as it writes them.
#include <gtest/gtest.h>

#include <vector>

#include "support/StreamRig.h"

namespace
{
// Asks for touches of one kind at every block start until the stream refuses,
// and keeps how many it got in each pass.
class CTestToucher : public CTestOutputModule
{
public:
    CTestToucher() { m_bWantsBlockStart = true; }
    bool BlockStart() override
    {
        int cGranted = 0;
        while (cGranted < 100 && m_pStream->TakeFirstTouch(m_bLater))
            ++cGranted;
        m_vGranted.push_back(cGranted);
        return true;
    }

    bool m_bLater = false;
    std::vector<int> m_vGranted;
};
} // namespace

TEST(FirstTouches, PassesKeepTouchesForSoonAndGiveTheRestToAnyPage)
{
    struct
    {
        bool bLater;
        int cBlock;
        // Granted in the pass after a rate change, and in the passes after it.
        int cAfterRateChange;
        int cLater;
    } cases[] = {
        {false, 256, 4, 7},
        {true, 256, 0, 3},
        {false, 64, 1, 2},
        {true, 64, 0, 1},
        {false, 16, 0, 1},
        {true, 16, 0, 1},
    };
    for (const auto& c : cases)
    {
        StreamRig rig(0, 1);
        rig.Stream().RegisterModule(tm_toucher, CreateTestModule<CTestToucher>);
        CTestToucher* pToucher = rig.Add<CTestToucher>(tm_toucher, ct_post, 1);
        ASSERT_NE(pToucher, nullptr);
        pToucher->m_bLater = c.bLater;
        rig.MapOutput(0, 1);
        rig.Stream().Start();
        // The rig's stream got its rate before the first pass.
        for (int iPass = 0; iPass < 3; ++iPass)
            rig.Run(c.cBlock);
        rig.Stream().SetSampleRate(44100.0f);
        rig.Run(c.cBlock);
        rig.Run(c.cBlock);
        // The same rate again is no change.
        rig.Stream().SetSampleRate(44100.0f);
        rig.Run(c.cBlock);
        const std::vector<int> vExpected = {c.cAfterRateChange, c.cLater,          c.cLater,
                                            c.cAfterRateChange, c.cLater,          c.cLater};
        EXPECT_EQ(pToucher->m_vGranted, vExpected) << (c.bLater ? "later, " : "soon, ") << c.cBlock;
    }
}
