/*
 * Checks how CQELAudioProcessor guards its attached editor: AttachEditor records it,
 * BeginEditorUse and EndEditorUse bracket uses of it, UseEditor runs a callback inside such a
 * bracket, and ReleaseEditor detaches it. The tests show release waiting for users on other
 * threads to leave and for a block holding the callback lock, yet returning when a use is still
 * open on its own thread. Each fixture attaches one editor through createEditorIfNeeded, owns it
 * in a unique_ptr and releases it before deleting it.
 */
#include "qel/core/CQELAudioProcessor.h"
#include "support/NullProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class CTestProcessor : public CNullProcessor<CQELAudioProcessor>
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};

class CTestEditor : public juce::AudioProcessorEditor
{
public:
    explicit CTestEditor(juce::AudioProcessor& processor) : juce::AudioProcessorEditor(processor) { setSize(10, 10); }
};

juce::AudioProcessorEditor* CTestProcessor::createEditor()
{
    // The editor is attached as soon as it is made, so GetAttachedEditor matches getActiveEditor
    // from setup on.
    auto* pEditor = new CTestEditor(*this);
    AttachEditor(pEditor);
    return pEditor;
}

class EditorUseGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pEditor.reset(m_Processor.createEditorIfNeeded()); }
    void TearDown() override
    {
        m_Processor.ReleaseEditor(m_pEditor.get());
        m_pEditor.reset();
    }

    juce::ScopedJuceInitialiser_GUI m_Gui;
    CTestProcessor m_Processor;
    std::unique_ptr<juce::AudioProcessorEditor> m_pEditor;
};
}

TEST_F(EditorUseGuardTest, WithoutUsersTheEditorIsForgottenAtOnce)
{
    ASSERT_EQ(m_Processor.getActiveEditor(), m_pEditor.get());
    ASSERT_EQ(m_Processor.GetAttachedEditor(), m_pEditor.get());
    CTestEditor other(m_Processor);
    // Releasing an editor that is not the attached one changes nothing.
    m_Processor.ReleaseEditor(&other);
    EXPECT_EQ(m_Processor.getActiveEditor(), m_pEditor.get());
    EXPECT_EQ(m_Processor.GetAttachedEditor(), m_pEditor.get());
    m_Processor.ReleaseEditor(m_pEditor.get());
    EXPECT_EQ(m_Processor.getActiveEditor(), nullptr);
    EXPECT_EQ(m_Processor.GetAttachedEditor(), nullptr);
}

TEST_F(EditorUseGuardTest, ReleaseWaitsUntilTheLastUserHasLeft)
{
    std::atomic<bool> bEntered{false};
    std::atomic<bool> bLeft{false};
    juce::AudioProcessorEditor* pSeenLast = nullptr;
    std::thread user([&] {
        // Two nested uses: bLeft is set between the two EndEditorUse calls, so bLeft true shows
        // the release waited past the inner end, and a count of 0 past the outer one.
        m_Processor.BeginEditorUse();
        m_Processor.BeginEditorUse();
        bEntered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // pSeenLast is written on the user thread and read only after join, so it needs no atomic.
        pSeenLast = m_Processor.GetAttachedEditor();
        m_Processor.EndEditorUse();
        bLeft = true;
        m_Processor.EndEditorUse();
    });
    while (!bEntered)
        std::this_thread::yield();
    m_Processor.ReleaseEditor(m_pEditor.get());
    EXPECT_TRUE(bLeft);
    EXPECT_EQ(m_Processor.getActiveEditor(), nullptr);
    EXPECT_EQ(m_Processor.GetAttachedEditor(), nullptr);
    EXPECT_EQ(m_Processor.GetEditorUseCount(), 0);
    user.join();
    // The user found the editor until it left.
    EXPECT_EQ(pSeenLast, m_pEditor.get());
}

TEST_F(EditorUseGuardTest, ReleaseWaitsForABlockInProgress)
{
    std::atomic<bool> bInBlock{false};
    std::atomic<bool> bBlockDone{false};
    std::thread audio([&] {
        // Holding the callback lock stands for an audio block in progress; bBlockDone true shows
        // ReleaseEditor did not finish while the lock was held.
        const juce::ScopedLock lock(m_Processor.getCallbackLock());
        bInBlock = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        bBlockDone = true;
    });
    while (!bInBlock)
        std::this_thread::yield();
    m_Processor.ReleaseEditor(m_pEditor.get());
    EXPECT_TRUE(bBlockDone);
    audio.join();
}

TEST_F(EditorUseGuardTest, AUserThatNeverLeavesOnlyDelaysTheRelease)
{
    // As a modal dialog run inside the guard on the releasing thread would.
    m_Processor.BeginEditorUse();
    // Released on the same thread, the editor is still detached and the call returns, leaving the
    // use count at 1 until EndEditorUse.
    m_Processor.ReleaseEditor(m_pEditor.get());
    EXPECT_EQ(m_Processor.getActiveEditor(), nullptr);
    EXPECT_EQ(m_Processor.GetEditorUseCount(), 1);
    m_Processor.EndEditorUse();
}

// A use of an attached editor runs inside the guard, so a release waits for
// it; with no editor attached the use still runs, with none and unguarded.
TEST_F(EditorUseGuardTest, AUseHoldsTheGuardWhileAnEditorIsAttached)
{
    bool bUsed = false;
    juce::AudioProcessorEditor* pSeen = nullptr;
    int cUsers = -1;
    const auto use = [&](juce::AudioProcessorEditor* pEditor) {
        bUsed = true;
        pSeen = pEditor;
        cUsers = m_Processor.GetEditorUseCount();
    };
    // With an editor attached, the callback gets it and sees a use count of 1, which drops back to
    // 0 afterwards.
    m_Processor.UseEditor(use);
    EXPECT_TRUE(bUsed);
    EXPECT_EQ(pSeen, m_pEditor.get());
    EXPECT_EQ(cUsers, 1);
    EXPECT_EQ(m_Processor.GetEditorUseCount(), 0);

    m_Processor.ReleaseEditor(m_pEditor.get());
    bUsed = false;
    // After release the callback still runs, with nullptr and a use count of 0.
    m_Processor.UseEditor(use);
    EXPECT_TRUE(bUsed);
    EXPECT_EQ(pSeen, nullptr);
    EXPECT_EQ(cUsers, 0);
}
