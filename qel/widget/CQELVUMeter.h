// A narrow level bar fed by a results module of the engine, with an overload
// mark that the audio thread sets and a click (on this meter or a linked one)
// clears. The level moves once per tick of the editor's repeated redraw: it
// jumps up to a new peak and falls by a fifth of the way to a lower one, or by
// a tenth when no new block arrived. The meter repaints only when the frame
// it shows or its mark changes, so an idle meter costs no drawing.
#pragma once

#include "kab/module/IResultsFinishedCallback.h"
#include "qel/widget/CQELWidget.h"

#include <atomic>
#include <vector>

class CQELVUMeter : public CQELWidget, public IResultsFinishedCallback
{
public:
    CQELVUMeter();
    // Unregisters from the results module and leaves every linked meter.
    ~CQELVUMeter() override;

    // True when the core has the results module; without the core the ids
    // are only stored.
    bool AttachResults(int iChain, int iKey);
    // Clicking either meter clears both marks; a meter linked both ways
    // forms a pair.
    void LinkMeter(CQELVUMeter* pVUMeter);
    void ResetOverload();

    bool IsOverloaded() const { return m_bOverload.load(std::memory_order_relaxed); }
    const std::vector<CQELVUMeter*>& GetLinkedMeters() const { return m_vLinkedMeters; }
    float GetLevel() const { return m_fLevel; }

    void mouseDown(const juce::MouseEvent& e) override;
    // Draws the level and mark of the last tick; painting moves nothing.
    void paint(juce::Graphics& g) override;
    // Reads the latest block, moves the level and repaints when the frame or
    // the mark differs from what was last drawn.
    void RepeatedRedraw() override;
    // Audio thread: the first value below -1 or at least +1 sets the mark.
    void ResultsFinished(int cCount, const float* pValues) override;

    static constexpr int kReadCount = 256;
    static constexpr int kFrameCount = 128;
    static constexpr float kIdleFall = 0.1f;
    static constexpr float kFall = 0.2f;

private:
    bool IsAttached() const { return m_pKABStatus != nullptr && m_iResultsChain != 0 && m_iResultsKey != 0; }
    // Reads the latest block and moves the level one tick's worth.
    void UpdateLevel();
    int GetFrame() const;

    int m_iResultsChain = 0;
    int m_iResultsKey = 0;
    float m_fLevel = 0.0f;
    std::atomic<bool> m_bOverload{false};
    // The frame and the mark the meter shows, as of its last repaint.
    int m_iShownFrame = 0;
    bool m_bShownOverload = false;
    std::vector<CQELVUMeter*> m_vLinkedMeters;
    // Meters whose lists hold this one, so it can leave them when it goes.
    std::vector<CQELVUMeter*> m_vLinkedBy;
};
