#include <gtest/gtest.h>

#include "kab/platform/CSamplePages.h"

// Pages are kept while they hold what is asked, and touched from their start:
// ahead of the writes at first, a page at a time after, up to the samples in
// use; writes that went round the end have touched them all.
TEST(SamplePages, KeptWhileLongEnoughAndTouchedFromTheStartUpToWhatIsUsed)
{
    const int32_t kcPage = CSamplePages::kcPageSamples;
    CSamplePages pages;
    ASSERT_TRUE(pages.Map(5000, 6000));
    float* pFirst = pages.Get();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(pages.Map(6000, 9000));
    EXPECT_EQ(pages.Get(), pFirst) << "long enough: kept";
    pages.TouchStart();
    pages.Use(5000);
    EXPECT_FALSE(pages.AllTouched());
    // The first two pages are touched: the next is needed soon while the
    // writes are within two pages of it.
    EXPECT_TRUE(pages.NextTouchIsLater(0));
    EXPECT_FALSE(pages.NextTouchIsLater(1));
    // Writes up to 3000 touched their pages, up to 3 * 1024.
    pages.NoteWritten(3000, 3000);
    EXPECT_TRUE(pages.NextTouchIsLater(3 * kcPage - CSamplePages::kcTouchAhead));
    EXPECT_FALSE(pages.NextTouchIsLater(3 * kcPage - CSamplePages::kcTouchAhead + 1));
    pages.TouchNext();
    EXPECT_FALSE(pages.AllTouched());
    pages.TouchNext();
    EXPECT_TRUE(pages.AllTouched()) << "the last page ends at the samples in use";
    // More in use on the same pages: touches go on from where they were.
    pages.Use(6000);
    EXPECT_FALSE(pages.AllTouched());
    pages.NoteWritten(10, 20);
    EXPECT_TRUE(pages.AllTouched()) << "writes that went round the end";
    // Longer than mapped: new pages, none touched.
    ASSERT_TRUE(pages.Map(20000, 20000));
    pages.Use(20000);
    EXPECT_TRUE(pages.NextTouchIsLater(0));
    EXPECT_FALSE(pages.AllTouched());
    pages.NoteWritten(100, 100);
    EXPECT_FALSE(pages.NextTouchIsLater(0)) << "the first page touched by the writes, the next needed soon";
}
