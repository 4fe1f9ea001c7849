/*
 * Checks that CImageManager finds images by id, returning the first one added under a repeated id,
 * and deletes the images it owns.
 */
#include "qel/gui/CImageManager.h"

#include <gtest/gtest.h>

namespace
{

// Heap-allocated because the manager takes the pointer over; cleared to transparent.
juce::Image* NewImage(int iWidth, int iHeight)
{
    return new juce::Image(juce::Image::ARGB, iWidth, iHeight, true);
}

} // namespace

TEST(ImageManager, FindsTheFirstImageOfAnIdAndNothingForOthers)
{
    CImageManager images;
    EXPECT_EQ(images.FindImage(10009), nullptr);

    juce::Image* pSeparator = NewImage(1, 22);
    juce::Image* pShadowed = NewImage(5, 5);
    EXPECT_TRUE(images.AddImage(NewImage(2, 2), 10000));
    EXPECT_TRUE(images.AddImage(pSeparator, 10009));
    // A second image under 10009 is accepted, yet it stays hidden behind the first.
    EXPECT_TRUE(images.AddImage(pShadowed, 10009));

    EXPECT_EQ(images.FindImage(10009), pSeparator);
    EXPECT_EQ(images.FindImage(10009)->getHeight(), 22);
    EXPECT_EQ(images.FindImage(10000)->getWidth(), 2);
    EXPECT_EQ(images.FindImage(1), nullptr);
    EXPECT_EQ(images.FindImage(0), nullptr);
}

TEST(ImageManager, DestructionReleasesEveryImage)
{
    // The test keeps a second handle on each image's pixels: once the manager
    // has deleted its images, the test's handle is the only one left.
    juce::Image background(juce::Image::ARGB, 712, 532, true);
    juce::Image knob(juce::Image::ARGB, 48, 48, true);
    {
        CImageManager images;
        // Each copy shares its pixel data with the local image, hence a reference count of 2 while
        // the manager lives.
        ASSERT_TRUE(images.AddImage(new juce::Image(background), 1));
        ASSERT_TRUE(images.AddImage(new juce::Image(knob), 10000));
        EXPECT_EQ(background.getReferenceCount(), 2);
        EXPECT_EQ(knob.getReferenceCount(), 2);
    }
    // Leaving the scope must delete both copies, leaving only the local handle.
    EXPECT_EQ(background.getReferenceCount(), 1);
    EXPECT_EQ(knob.getReferenceCount(), 1);
}
