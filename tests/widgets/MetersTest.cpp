// VU, DSP-load and voice meters: levels per tick, repaints only when the
// drawing changes, overload marks, links.
#include "qel/widget/CQELCPUMeter.h"
#include "qel/widget/CQELPolyMeter.h"
#include "qel/widget/CQELVUMeter.h"

#include "FakeCore.h"
#include "KnobRig.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace
{
// The chain and key of the one scripted results module every VU rig uses.
constexpr int kChain = 3;
constexpr int kKey = 10088;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct MeterRig
{
    // Scripts the module and attaches the core, but leaves AttachResults to each test, so tests
    // can also check failed attachment.
    MeterRig()
    {
        meter.SetImageManager(pImages.get());
        meter.setBounds(0, 0, 5, 63);
        core.m_Results[{kChain, kKey}] = {};
        core.Attach(meter);
    }
    // With a block, the block arrived since the last tick.
    void Feed(const std::optional<std::vector<float>>& block)
    {
        auto& module = core.m_Results[{kChain, kKey}];
        if (block)
        {
            module.values = *block;
            module.bAlreadyRead = false;
        }
    }
    // One tick of the editor's repeated redraw, then the meter's paint.
    juce::Image Tick(const std::optional<std::vector<float>>& block)
    {
        Feed(block);
        meter.RepeatedRedraw();
        return PaintWidget(meter);
    }
    std::unique_ptr<CImageManager> pImages = MakeTestImageManager();
    FakeCore core;
    CQELVUMeter meter;
};

struct CPUMeterRig
{
    // Passing false leaves the meter with no core, for the nothing-drawn check.
    explicit CPUMeterRig(bool bAttached = true)
    {
        meter.SetImageManager(pImages.get());
        meter.setBounds(0, 0, 26, 11);
        if (bAttached)
            core.Attach(meter);
    }
    std::unique_ptr<CImageManager> pImages = MakeTestImageManager();
    FakeCore core;
    CQELCPUMeter meter;
};
} // namespace

// Each expected level after a new peak p equals p * (2 - p) for the absolute peak: 0.5 gives 0.75,
// 0.1 gives 0.19, and 3.0 clamps to 1.0. With no new block the level is multiplied by 0.9, giving
// 1.0, 0.9, 0.81. A lower target is approached by a fifth of the gap: from 1.0 toward 0.75 gives
// 0.95, and from 0.75 toward 0 gives 0.6.
TEST(VUMeter, LevelJumpsToPeaksAndFallsPerTick)
{
    using Block = std::optional<std::vector<float>>;
    const struct
    {
        const char* szCase;
        std::vector<Block> blocks;
        std::vector<float> levels;
    } cases[] = {
        {"full scale, then nothing new", {Block{{0.2f, 1.0f}}, std::nullopt, std::nullopt}, {1.0f, 0.9f, 0.81f}},
        {"half scale shows three quarters, zeros fall by a fifth", {Block{{-0.5f}}, Block{{0.0f}}}, {0.75f, 0.6f}},
        {"small peaks are lifted", {Block{{0.1f}}}, {0.19f}},
        {"peaks above full scale clamp", {Block{{-3.0f}}}, {1.0f}},
        {"a lower peak is approached by a fifth", {Block{{1.0f}}, Block{{0.5f}}}, {1.0f, 0.95f}},
    };
    for (const auto& c : cases)
    {
        MeterRig rig;
        ASSERT_TRUE(rig.meter.AttachResults(kChain, kKey));
        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            const auto image = rig.Tick(c.blocks[i]);
            EXPECT_NEAR(rig.meter.GetLevel(), c.levels[i], 1e-6f) << c.szCase << " tick " << i + 1;
            // The frame is the level times 127, truncated; for example, level 0.9 gives frame 114,
            // whose strip starts at source x 342. Columns 1 to 3 are drawn from that strip, and
            // columns 0 and 4 stay undrawn.
            const int iFrame = static_cast<int>(127.0f * rig.meter.GetLevel());
            EXPECT_EQ(DecodePixel(image, 1, 0), (SourcePixel{true, tag_vuLevel, 3 * iFrame, 0})) << c.szCase;
            EXPECT_EQ(DecodePixel(image, 3, 62), (SourcePixel{true, tag_vuLevel, 3 * iFrame + 2, 62})) << c.szCase;
            EXPECT_FALSE(DecodePixel(image, 0, 0).bDrawn);
            EXPECT_FALSE(DecodePixel(image, 4, 0).bDrawn);
        }
    }
}

TEST(VUMeter, MissingModuleOrCoreDecaysOrDrawsNothing)
{
    MeterRig rig;
    // Attaching to a module the core lacks fails, and the following tick leaves the level at 0.
    EXPECT_FALSE(rig.meter.AttachResults(4, 999));
    rig.Tick(std::nullopt);
    EXPECT_FLOAT_EQ(rig.meter.GetLevel(), 0.0f);

    CQELVUMeter unattached;
    unattached.setBounds(0, 0, 5, 63);
    EXPECT_FALSE(unattached.AttachResults(kChain, kKey));   // no core: only stored
    unattached.RepeatedRedraw();
    const auto image = PaintWidget(unattached);
    for (int y = 0; y < 63; ++y)
        EXPECT_FALSE(DecodePixel(image, 1, y).bDrawn);
}

// The mark is set by 1.0 and by -1.0001 but not by -1.0 or 0.9999; NaN values and an empty block
// set nothing. Once set, the mark stays through a quiet block.
TEST(VUMeter, OverloadMarkIsSetByValuesOutsideTheRange)
{
    const struct
    {
        std::vector<float> values;
        bool bOverload;
    } cases[] = {
        {{-1.0f, 0.9999f}, false}, {{0.0f, -1.0001f}, true}, {{1.0f}, true},
        {{kNaN, 0.5f}, false},     {{}, false},               {{0.2f, 2.0f, kNaN}, true},
    };
    for (const auto& c : cases)
    {
        MeterRig rig;
        rig.meter.AttachResults(kChain, kKey);
        rig.meter.ResultsFinished(static_cast<int>(c.values.size()), c.values.data());
        EXPECT_EQ(rig.meter.IsOverloaded(), c.bOverload) << c.values.size();
        // Once set, quiet blocks leave the mark alone.
        const float quiet[] = {0.0f};
        rig.meter.ResultsFinished(1, quiet);
        EXPECT_EQ(rig.meter.IsOverloaded(), c.bOverload);
        const auto image = rig.Tick(std::vector<float>{0.5f});
        // While the mark is set, the level strip is drawn from the overload sheet instead of the
        // level sheet.
        EXPECT_EQ(DecodePixel(image, 1, 0).iTag, c.bOverload ? tag_vuOverload : tag_vuLevel);
    }
}

TEST(VUMeter, ClickingEitherMeterOfAPairClearsBothMarks)
{
    CQELVUMeter left, right, other;
    left.LinkMeter(&right);
    right.LinkMeter(&left);
    // Linking null does not undo left's link to right: clicks on either meter still clear both,
    // while the unlinked meter keeps its mark.
    left.LinkMeter(nullptr);
    const float loud[] = {1.0f};
    for (auto* pClicked : {&left, &right})
    {
        for (auto* pMeter : {&left, &right, &other})
            pMeter->ResultsFinished(1, loud);
        pClicked->mouseDown(MouseAt(*pClicked, 1, 1));
        EXPECT_FALSE(left.IsOverloaded());
        EXPECT_FALSE(right.IsOverloaded());
        EXPECT_TRUE(other.IsOverloaded());
    }
    // ResetOverload clears a mark directly, with no click and no partner.
    other.ResetOverload();
    EXPECT_FALSE(other.IsOverloaded());
}

// Only the meter that called AttachResults registers and, when destroyed, unregisters; the other
// attached meter makes no calls. Destruction also empties the survivor's link list, so its later
// click must touch nothing destroyed.
TEST(VUMeter, DestroyedMeterUnregistersAndLeavesItsPartners)
{
    FakeCore core;
    core.m_Results[{kChain, kKey}] = {};
    CQELVUMeter survivor;
    {
        CQELVUMeter attached;
        core.Attach(attached);
        EXPECT_TRUE(attached.AttachResults(kChain, kKey));
        EXPECT_EQ((core.m_Results[{kChain, kKey}].pCallback), &attached);
        attached.LinkMeter(&survivor);
        survivor.LinkMeter(&attached);
        CQELVUMeter unattached;
        core.Attach(unattached);
    }
    EXPECT_EQ(core.Calls(), (std::vector<std::string>{"ResultsCallback 3 10088 set", "ResultsCallback 3 10088 null"}));
    EXPECT_EQ((core.m_Results[{kChain, kKey}].pCallback), nullptr);
    EXPECT_TRUE(survivor.GetLinkedMeters().empty());
    survivor.mouseDown(MouseAt(survivor, 1, 1));
}

// Load is a percent, and the target level is load / 100. Rising moves a tenth of the gap, so 0
// goes to 0.05 and then 0.095; falling moves half of it, so 0.095 toward 0.05 gives 0.0725. Loads
// under 1 and NaN set 0 at once. A 250 load has a target of 2.5: the fifth step would reach
// 1.02375, so it clamps to 1.0.
TEST(CPUMeter, LevelRisesByATenthFallsByHalfAndDropsBelowOnePercent)
{
    const struct
    {
        const char* szCase;
        std::vector<float> loads;    // percent, one per tick
        std::vector<float> levels;
    } cases[] = {
        {"rise from 0 to 50 %", {50.0f, 50.0f}, {0.05f, 0.095f}},
        {"fall halves the difference", {50.0f, 50.0f, 5.0f}, {0.05f, 0.095f, 0.0725f}},
        {"below one percent shows 0 at once", {50.0f, 0.9f}, {0.05f, 0.0f}},
        {"not a number shows 0", {50.0f, kNaN}, {0.05f, 0.0f}},
        {"overload clamps at full", {250.0f, 250.0f, 250.0f, 250.0f, 250.0f}, {0.25f, 0.475f, 0.6775f, 0.85975f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        CPUMeterRig rig;
        for (size_t i = 0; i < c.loads.size(); ++i)
        {
            rig.core.m_fDSPLoad = c.loads[i];
            rig.meter.RepeatedRedraw();
            EXPECT_NEAR(rig.meter.GetLevel(), c.levels[i], 1e-6f) << c.szCase << " tick " << i + 1;
        }
    }
}

TEST(CPUMeter, BarAndRightAlignedPercentage)
{
    CPUMeterRig unattached(false);
    EXPECT_EQ(PaintWidget(unattached.meter).getPixelAt(0, 0).getAlpha(), 0);   // no core, nothing drawn

    CPUMeterRig rig;
    rig.core.m_fDSPLoad = 50.0f;
    // Two ticks at a load of 50 bring the level to 0.095, the level the pixel checks assume.
    rig.meter.RepeatedRedraw();
    rig.meter.RepeatedRedraw();
    // The first paint is discarded; the second must match it, showing that painting does not move
    // the level.
    PaintWidget(rig.meter);   // painting moves nothing
    const auto image = PaintWidget(rig.meter);   // level 0.095: a bar 2 pixels wide, "9%"
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(CQELCPUMeter::kBackgroundColour));
    EXPECT_EQ(image.getPixelAt(2, 9), juce::Colour(CQELCPUMeter::kBarColour));
    EXPECT_EQ(image.getPixelAt(3, 9), juce::Colour(CQELCPUMeter::kBackgroundColour));
    // "%" (strip x 49, 5 wide) ends at x 21; "9" (strip x 44, 4 wide) one pixel before it.
    EXPECT_EQ(DecodePixel(image, 17, 3), (SourcePixel{true, tag_digits, 49, 0}));
    EXPECT_EQ(DecodePixel(image, 12, 3), (SourcePixel{true, tag_digits, 44, 0}));
    EXPECT_EQ(image.getPixelAt(16, 3), juce::Colour(CQELCPUMeter::kBackgroundColour));
}

namespace
{

bool SamePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Ticks the meter as the editor's repeated redraw does, feeding it before
// each tick, and checks every tick: it asks for a repaint exactly when its
// painted pixels differ from the last tick's. Returns the repaints of the
// ticks from iCountFrom on.
int TickAndCountRepaints(CQELWidget& meter, int cTicks, int iCountFrom, const std::function<void(int)>& feed)
{
    RepaintCounter counter(meter);
    // A paint before the first tick gives the first comparison a baseline.
    juce::Image previous = PaintWidget(meter);
    int cCounted = 0;
    for (int iTick = 0; iTick < cTicks; ++iTick)
    {
        feed(iTick);
        const int cBefore = counter.GetCount();
        meter.RepeatedRedraw();
        const int cRepaints = counter.GetCount() - cBefore;
        const juce::Image image = PaintWidget(meter);
        EXPECT_EQ(cRepaints, SamePixels(image, previous) ? 0 : 1) << "tick " << iTick;
        previous = image;
        // Ticks before iCountFrom are checked above but add nothing here.
        cCounted += iTick >= iCountFrom ? cRepaints : 0;
    }
    return cCounted;
}

} // namespace

TEST(VUMeter, RepaintsOnlyWhenItsFrameOrMarkChanges)
{
    const float loud[] = {1.0f};
    const struct
    {
        const char* szCase;
        std::function<void(MeterRig&, int)> feed;
        int cTicks;
        int iCountFrom;
        int cRepaints;
    } cases[] = {
        {"silent and idle", [](MeterRig&, int) {}, 20, 0, 0},
        {"the same block over and over", [](MeterRig& rig, int) { rig.Feed(std::vector<float>{0.5f}); }, 20, 0, 1},
        // 0.9^46 * 127 < 1: the fall ends on frame 0 within 46 ticks.
        {"one full-scale block, then nothing new",
         [](MeterRig& rig, int iTick) { rig.Feed(iTick == 0 ? std::optional(std::vector<float>{1.0f}) : std::nullopt); },
         80, 50, 0},
        {"an overload mark while silent",
         [&](MeterRig& rig, int iTick) {
             // The mark set at tick 5 changes the sheet once and is then steady, giving one
             // repaint.
             if (iTick == 5)
                 rig.meter.ResultsFinished(1, loud);
         },
         20, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szCase);
        MeterRig rig;
        ASSERT_TRUE(rig.meter.AttachResults(kChain, kKey));
        EXPECT_EQ(TickAndCountRepaints(rig.meter, c.cTicks, c.iCountFrom, [&](int iTick) { c.feed(rig, iTick); }),
                  c.cRepaints);
    }
    // A click that clears a shown mark repaints once; the next ticks do not.
    MeterRig rig;
    rig.meter.AttachResults(kChain, kKey);
    rig.meter.ResultsFinished(1, loud);
    // This tick shows the mark before counting starts, so the click's clearing is a visible
    // change.
    rig.meter.RepeatedRedraw();
    RepaintCounter counter(rig.meter);
    rig.meter.mouseDown(MouseAt(rig.meter, 1, 1));
    rig.meter.RepeatedRedraw();
    rig.meter.RepeatedRedraw();
    EXPECT_EQ(counter.GetCount(), 1);
    EXPECT_EQ(DecodePixel(PaintWidget(rig.meter), 1, 0).iTag, tag_vuLevel);
}

TEST(CPUMeter, RepaintsOnlyWhenItsBarOrDigitsChange)
{
    const struct
    {
        const char* szCase;
        std::vector<float> loads;   // percent; the last one holds for the remaining ticks
        int cTicks;
        int iCountFrom;
        int cRepaints;
    } cases[] = {
        {"no load", {0.0f}, 20, 0, 0},
        {"below one percent", {0.9f}, 20, 0, 0},
        // The level closes in on 0.5 from below: "49%" and 11 pixels of bar
        // once it passes 0.49, after 38 ticks.
        {"a steady half load settles", {50.0f}, 150, 100, 0},
        {"a load that comes and goes", {50.0f, 50.0f, 0.0f}, 10, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szCase);
        CPUMeterRig rig;
        const int cRepaints = TickAndCountRepaints(rig.meter, c.cTicks, c.iCountFrom, [&](int iTick) {
            // Ticks past the end of the list reuse the last load.
            rig.core.m_fDSPLoad = c.loads[std::min(static_cast<size_t>(iTick), c.loads.size() - 1)];
        });
        EXPECT_EQ(cRepaints, c.cRepaints);
    }
}

TEST(PolyMeter, ShowsTheSignedLowHalfOfTheUsageWord)
{
    const struct
    {
        int iUsage;
        char cFirst;
    } cases[] = {{0x00060003, '3'}, {0x0000ffff, '-'}, {0, '0'}};
    for (const auto& c : cases)
    {
        FakeCore core;
        auto pImages = MakeTestImageManager();
        CQELPolyMeter meter;
        meter.SetImageManager(pImages.get());
        meter.setBounds(0, 0, 35, 18);
        core.Attach(meter);
        core.m_iVoiceUsage = c.iUsage;
        const auto image = PaintWidget(meter);
        EXPECT_EQ(DecodePixel(image, 1, 3), (SourcePixel{true, tag_voiceSymbol, 0, 0}));
        // The glyph's source cell is ((c & 15) * 16, c & 0xf0) on the white sheet; for example,
        // '3' is code 51, giving cell (48, 48).
        EXPECT_EQ(DecodePixel(image, 17, 1), (SourcePixel{true, tag_whiteFont, (c.cFirst & 15) * 16, c.cFirst & 0xf0}))
            << std::hex << c.iUsage;
    }
    // Without the core only the symbol.
    auto pImages = MakeTestImageManager();
    CQELPolyMeter meter;
    meter.SetImageManager(pImages.get());
    meter.setBounds(0, 0, 35, 18);
    const auto image = PaintWidget(meter);
    EXPECT_TRUE(DecodePixel(image, 1, 3).bDrawn);
    // With no core, the symbol at (1, 3) is drawn, but no digit appears at (17, 1).
    EXPECT_FALSE(DecodePixel(image, 17, 1).bDrawn);
}
