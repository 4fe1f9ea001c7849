// A table that cannot grow refuses the new image and keeps the ones it holds.
// This program makes one growth fail through the replaced global allocation
// functions, so it runs on its own.
#include "qel/gui/CImageManager.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

TEST(ImageTableGrowth, FailedGrowthKeepsTheEntriesAndRefusesOnlyTheNewOne)
{
    juce::Image first(juce::Image::ARGB, 3, 3, true);
    juce::Image refused(juce::Image::ARGB, 4, 4, true);
    CImageManager images;
    ASSERT_TRUE(images.AddImage(new juce::Image(first), 10001));

    auto* pRefused = new juce::Image(refused);
    AllocationWatch::FailNextAllocation();
    EXPECT_FALSE(images.AddImage(pRefused, 10002));
    EXPECT_FALSE(AllocationWatch::IsFailurePending()) << "adding an image must grow the table";

    ASSERT_NE(images.FindImage(10001), nullptr);
    EXPECT_EQ(images.FindImage(10001)->getWidth(), 3);
    EXPECT_EQ(images.FindImage(10002), nullptr);
    // The refused image was taken over and deleted, not leaked.
    EXPECT_EQ(refused.getReferenceCount(), 1);

    EXPECT_TRUE(images.AddImage(new juce::Image(refused), 10002));
    EXPECT_EQ(images.FindImage(10002)->getWidth(), 4);
    EXPECT_EQ(images.FindImage(10001)->getWidth(), 3);
}
