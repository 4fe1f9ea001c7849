// The tempo field: dragging, typing and its bounds.
#include "EditorFixture.h"
#include "WidgetRig.h"
#include "qel/editor/CQELTempo.h"
#include "qel/editor/EditorPlatform.h"

namespace
{
// Each test gets a fresh fixture: a tempo widget at its natural size, given a test image manager
// and attached to the fake core, so reads and writes of the tempo go through m_Core.m_fTempo.
class TempoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Non-modal by default so a double click leaves the inline editor open; TearDown clears
        // the flag again because the modal test sets it.
        g_bModalPopupDialogs = false;
        m_pImages = MakeTestImageManager();
        m_Tempo.SetImageManager(m_pImages.get());
        m_Tempo.setBounds(0, 0, CQELTempo::kWidth, CQELTempo::kHeight);
        m_Core.Attach(m_Tempo);
    }
    void TearDown() override { g_bModalPopupDialogs = false; }

    // Double-clicks inside the field and returns the inline editor it opened, or nullptr when none
    // is left open, as in the modal case once its loop has ended.
    juce::TextEditor* OpenEditor()
    {
        m_Tempo.mouseDoubleClick(MouseAt(m_Tempo, 5, 5));
        return m_Tempo.GetInlineEditor();
    }

    EditorFakeCore m_Core;
    std::unique_ptr<CImageManager> m_pImages;
    // Declared after m_pImages, so it is destroyed before the image manager it points at.
    CQELTempo m_Tempo;
};
} // namespace

TEST_F(TempoTest, HasItsNaturalSize)
{
    EXPECT_TRUE(m_Tempo.HasOwnSize());
    EXPECT_EQ(m_Tempo.GetOwnWidth(), 40);
    EXPECT_EQ(m_Tempo.GetOwnHeight(), 16);
}

// Six pixels up is one beat: -60 gives 120 + 10 = 130 and -3 gives half a beat, 120.5; -811 would
// give 255.17 and is held at 255, and 541 would give 29.83 and is held at 30; a zero move keeps
// the fraction of 120.9.
TEST_F(TempoTest, DraggingUpRaisesOneBeatPerSixPixelsWithinTheBounds)
{
    struct Case
    {
        float fStart;
        float fDeltaY;
        float fExpected;
    };
    const Case cases[] = {
        {120.0f, -60.0f, 130.0f}, {120.0f, 60.0f, 110.0f},   {120.0f, -3.0f, 120.5f},
        {120.0f, -811.0f, 255.0f}, {120.0f, 541.0f, 30.0f}, {120.9f, 0.0f, 120.9f},
    };
    for (const auto& c : cases)
    {
        m_Core.m_fTempo = c.fStart;
        m_Tempo.mouseDown(MouseAt(m_Tempo, 10, 8));
        m_Core.m_fTempo = 0.0f; // the drag starts from the tempo at the press
        // The drag also moves two pixels sideways, which the expected values show has no effect.
        m_Tempo.mouseDrag(DragEvent(m_Tempo, 10, 8, 12, 8 + c.fDeltaY));
        EXPECT_FLOAT_EQ(m_Core.m_fTempo, c.fExpected) << c.fDeltaY;
    }
}

// 120.9 is shown as "120", cut rather than rounded; Return, Escape and losing focus all commit;
// empty or all-zero input gives the lower bound 30 and 999 gives the upper bound 255.
TEST_F(TempoTest, TypedValuesAreWholeBeatsClampedAndEveryWayOutCommits)
{
    struct Case
    {
        const char* szTyped;
        // Pointer to the handler that ends the edit, so each case picks its own way out of the
        // editor.
        void (CQELTempo::*end)(juce::TextEditor&);
        float fExpected;
    };
    const Case cases[] = {
        {"75", &CQELTempo::textEditorReturnKeyPressed, 75.0f},
        {"75", &CQELTempo::textEditorEscapeKeyPressed, 75.0f},
        {"200", &CQELTempo::textEditorFocusLost, 200.0f},
        {"", &CQELTempo::textEditorReturnKeyPressed, 30.0f},
        {"000", &CQELTempo::textEditorReturnKeyPressed, 30.0f},
        {"999", &CQELTempo::textEditorReturnKeyPressed, 255.0f},
    };
    for (const auto& c : cases)
    {
        m_Core.m_fTempo = 120.9f;
        juce::TextEditor* pEditor = OpenEditor();
        ASSERT_NE(pEditor, nullptr);
        EXPECT_EQ(pEditor->getText(), "120");
        pEditor->setText(c.szTyped, false);
        (m_Tempo.*c.end)(*pEditor);
        // Whichever way the edit ends, the inline editor is removed.
        EXPECT_EQ(m_Tempo.GetInlineEditor(), nullptr);
        EXPECT_FLOAT_EQ(m_Core.m_fTempo, c.fExpected) << c.szTyped;
    }
    // A letter anywhere in the text, leading or trailing, makes the whole value the lower bound.
    EXPECT_FLOAT_EQ(CQELTempo::ParseTypedTempo("12a"), 30.0f);
    EXPECT_FLOAT_EQ(CQELTempo::ParseTypedTempo("x90"), 30.0f);
}

// A second double click reuses the open editor instead of adding another child, and the input
// filter keeps only digits and at most three of them: "1a2b34" becomes "123".
TEST_F(TempoTest, TheEditorTakesThreeDigitsOnlyAndASecondDoubleClickKeepsIt)
{
    juce::TextEditor* pEditor = OpenEditor();
    m_Tempo.mouseDoubleClick(MouseAt(m_Tempo, 5, 5));
    EXPECT_EQ(m_Tempo.GetInlineEditor(), pEditor);
    EXPECT_EQ(m_Tempo.getNumChildComponents(), 1);
    pEditor->setText({}, false);
    pEditor->insertTextAtCaret("1a2b34");
    EXPECT_EQ(pEditor->getText(), "123");
}

TEST_F(TempoTest, WithModalDialogsTheEditorRunsItsOwnModalLoopUntilCommitted)
{
    g_bModalPopupDialogs = true;
    ScriptedModalLoops loops;
    // Runs inside the scripted modal loop with the inline editor as the modal component; typing
    // and committing there ends the loop.
    loops.m_Action = [this](juce::Component& modal) {
        EXPECT_EQ(&modal, m_Tempo.GetInlineEditor());
        auto& editor = dynamic_cast<juce::TextEditor&>(modal);
        editor.setText("90", false);
        m_Tempo.textEditorReturnKeyPressed(editor);
    };
    EXPECT_EQ(OpenEditor(), nullptr);
    EXPECT_EQ(loops.m_cRuns, 1);
    EXPECT_FLOAT_EQ(m_Core.m_fTempo, 90.0f);
}

TEST_F(TempoTest, PaintsTheWholeTempoAndTheSymbolAndHoverFill)
{
    m_Core.m_fTempo = 120.9f;
    // Painted once before the symbol image exists; that image is thrown away.
    juce::Image image = PaintWidget(m_Tempo);
    // The tempo symbol is drawn from the image manager at (2, 2)...
    m_pImages->AddImage(new juce::Image(MakeCoordinateImage(13, 13, tag_container)), 10012);
    image = PaintWidget(m_Tempo);
    // The 13 by 13 coordinate image drawn at (2, 2): its corner pixel decodes to source (0, 0) and
    // the pixel at (14, 14) to source column 12.
    const SourcePixel symbol = DecodePixel(image, 2, 2);
    EXPECT_EQ(symbol.iTag, tag_container);
    EXPECT_EQ(symbol.x, 0);
    EXPECT_EQ(symbol.y, 0);
    EXPECT_EQ(DecodePixel(image, 14, 14).x, 12);
    // ...and the text "120" from the white sheet at x 19: '1' is code 49.
    const SourcePixel first = DecodePixel(image, 19, 0);
    EXPECT_TRUE(first.bDrawn);
    EXPECT_EQ(first.iTag, tag_whiteFont);
    // The font sheet holds 16 glyphs per row in 16-pixel cells: code 49 is column 49 & 15 = 1, so
    // x 16, and row 49 & 0xf0 = 48.
    EXPECT_EQ(first.x, (49 & 15) * 16);
    EXPECT_EQ(first.y, 49 & 0xf0);
    // The bottom-left pixel stays transparent until the pointer enters, then takes the hover
    // colour.
    EXPECT_EQ(image.getPixelAt(1, 15).getAlpha(), 0);

    m_Tempo.mouseEnter(MouseAt(m_Tempo, 1, 1));
    image = PaintWidget(m_Tempo);
    EXPECT_EQ(image.getPixelAt(1, 15).getARGB(), CQELTempo::kHoverColour);
}

// Once detached from the core the field shows 120, and neither a drag of 60 pixels up nor a commit
// reaches the core's log.
TEST_F(TempoTest, WithoutTheCoreItShows120AndSetsNothing)
{
    m_Tempo.ClearInterfaces();
    EXPECT_FLOAT_EQ(m_Tempo.GetTempo(), 120.0f);
    m_Tempo.mouseDown(MouseAt(m_Tempo, 10, 8));
    m_Tempo.mouseDrag(DragEvent(m_Tempo, 10, 8, 10, -52));
    juce::TextEditor* pEditor = OpenEditor();
    EXPECT_EQ(pEditor->getText(), "120");
    m_Tempo.textEditorReturnKeyPressed(*pEditor);
    EXPECT_TRUE(m_Core.m_vLog.empty());
}
