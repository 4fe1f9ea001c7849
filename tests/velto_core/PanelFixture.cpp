/*
 * Holds a core made by MakeCore and opens its editor on request; the destructor closes it, so a
 * test may leave it open. Run, Automate and the free helpers drive the engine, place layout
 * widgets in editor coordinates, rebuild the drawn background and compare images pixel by pixel.
 */
#include "PanelFixture.h"

#include "Velto/skin/PanelBackground.h"

PanelFixture::PanelFixture()
{
    m_pCore = MakeCore();
}

PanelFixture::~PanelFixture()
{
    CloseEditor();
}

CQELEditor& PanelFixture::OpenEditor()
{
    m_pEditor = dynamic_cast<CQELEditor*>(m_pCore->createEditorIfNeeded());
    return *m_pEditor;
}

void PanelFixture::CloseEditor()
{
    // A second close, such as the destructor's after a test's own, returns here.
    if (m_pEditor == nullptr)
        return;
    // The core is told of the release while the editor still exists, and only then is it deleted.
    m_pCore->ReleaseEditor(m_pEditor);
    delete m_pEditor;
    m_pEditor = nullptr;
}

float PanelFixture::Run(float fInput, int cBlocks)
{
    // Each call prepares the engine again, at 48 kHz in 256-sample blocks.
    m_pCore->prepareToPlay(kdRate, kcBlock);
    float fLast = 0.0f;
    juce::MidiBuffer midi;
    for (int i = 0; i < cBlocks; ++i)
    {
        juce::AudioBuffer<float> buffer(2, kcBlock);
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(iChannel), fInput, kcBlock);
        Process(*m_pCore, buffer, midi);
        // Only the final block's last left sample is kept: 40 blocks give sample 255 of block 40.
        fLast = buffer.getSample(0, kcBlock - 1);
    }
    return fLast;
}

void PanelFixture::Automate(int iParameter, float fNormalisedValue)
{
    m_pCore->getParameters()[iParameter]->setValueNotifyingHost(fNormalisedValue);
}

juce::Point<int> EditorPosition(const PanelWidget& widget)
{
    // Layout coordinates are relative to the background, so they are shifted by its offset in the
    // editor.
    return {g_iPanelBackgroundX + widget.iX, g_iPanelBackgroundY + widget.iY};
}

const PanelWidget& PanelWidgetOf(int iParameter)
{
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.iParameter == iParameter)
            return widget;
    throw std::out_of_range("no widget for the parameter");
}

juce::Image EditorBackground()
{
    int cbData = 0;
    const void* pData = GetPanelBackgroundData(&cbData);
    const juce::Image background = juce::ImageFileFormat::loadFrom(pData, static_cast<size_t>(cbData));
    // The cleared image leaves everything outside the background transparent black.
    juce::Image placed(juce::Image::ARGB, g_iPanelEditorWidth, g_iPanelEditorHeight, true);
    juce::Graphics g(placed);
    g.drawImageAt(background, g_iPanelBackgroundX, g_iPanelBackgroundY);
    return placed;
}

int CountDifferences(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int iTolerance)
{
    int cDifferent = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour ca = a.getPixelAt(x, y);
            const juce::Colour cb = b.getPixelAt(x, y);
            // The largest channel difference counts and alpha is ignored: (10,20,30) against
            // (14,20,25) gives 5.
            const int iDiff = juce::jmax(std::abs(ca.getRed() - cb.getRed()), std::abs(ca.getGreen() - cb.getGreen()),
                                         std::abs(ca.getBlue() - cb.getBlue()));
            if (iDiff > iTolerance)
                ++cDifferent;
        }
    return cDifferent;
}

void WriteScreenshot(const juce::Image& image, const juce::String& strName)
{
    const juce::File folder(VELTO_SCREENSHOT_FOLDER);
    folder.createDirectory();
    const juce::File file = folder.getChildFile(strName + ".png");
    // A FileOutputStream appends to an existing file, so the old screenshot is removed first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    ASSERT_TRUE(stream.openedOk() && png.writeImageToStream(image, stream)) << file.getFullPathName();
}
