// A table that cannot grow refuses the new image and keeps the ones it holds.
// This program replaces the global allocation functions to make one growth
// fail, so it runs on its own.
#include "qel/gui/CImageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> g_bFailNextAllocation{false};
}

void* operator new(std::size_t cb)
{
    if (g_bFailNextAllocation.exchange(false))
        throw std::bad_alloc();
    if (void* p = std::malloc(cb == 0 ? 1 : cb))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t cb)
{
    return operator new(cb);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(ImageTableGrowth, FailedGrowthKeepsTheEntriesAndRefusesOnlyTheNewOne)
{
    juce::Image first(juce::Image::ARGB, 3, 3, true);
    juce::Image refused(juce::Image::ARGB, 4, 4, true);
    CImageManager images;
    ASSERT_TRUE(images.AddImage(new juce::Image(first), 10001));

    auto* pRefused = new juce::Image(refused);
    g_bFailNextAllocation = true;
    EXPECT_FALSE(images.AddImage(pRefused, 10002));
    EXPECT_FALSE(g_bFailNextAllocation) << "adding an image must grow the table";

    ASSERT_NE(images.FindImage(10001), nullptr);
    EXPECT_EQ(images.FindImage(10001)->getWidth(), 3);
    EXPECT_EQ(images.FindImage(10002), nullptr);
    // The refused image was taken over and deleted, not leaked.
    EXPECT_EQ(refused.getReferenceCount(), 1);

    EXPECT_TRUE(images.AddImage(new juce::Image(refused), 10002));
    EXPECT_EQ(images.FindImage(10002)->getWidth(), 4);
    EXPECT_EQ(images.FindImage(10001)->getWidth(), 3);
}
