// Where no desktop file dialog (zenity, kdialog) is installed, files are
// chosen in JUCE's own browser, drawn by the framework's look-and-feel: its
// title reads light on the dark dialog, and opening starts in a folder that
// exists, with an empty file field, also when the proposed folder is missing.
#include "EditorFixture.h"
#include "qel/log/qel_filechooser.h"
#include "qel/lookandfeel/CQELLookAndFeel.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// JUCE looks for the desktop dialogs with `which` on PATH, once per process:
// with PATH on an empty folder it finds none and uses its own browser.
class ScopedNoDesktopDialogs
{
public:
    explicit ScopedNoDesktopDialogs(const juce::File& emptyFolder)
        : m_strPath(juce::SystemStats::getEnvironmentVariable("PATH", {}))
    {
        setenv("PATH", emptyFolder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedNoDesktopDialogs() { setenv("PATH", m_strPath.toRawUTF8(), 1); }

private:
    juce::String m_strPath;
};

// Ends a modal loop that is still running after a few seconds, so a dialog
// the test did not find cannot hang the run.
class ModalGuard : public juce::Timer
{
public:
    ModalGuard() { startTimer(5000); }
    ~ModalGuard() override { stopTimer(); }
    void timerCallback() override
    {
        stopTimer();
        if (auto* pModal = juce::Component::getCurrentlyModalComponent())
            pModal->exitModalState(0);
    }
};

template <typename T>
T* FindChild(juce::Component& parent)
{
    for (auto* pChild : parent.getChildren())
        if (auto* pFound = dynamic_cast<T*>(pChild))
            return pFound;
    return nullptr;
}

// The pixels of the image's area brighter than the threshold.
int CountBrightPixels(const juce::Image& image, juce::Rectangle<int> area, float fThreshold)
{
    int cBright = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            cBright += image.getPixelAt(x, y).getBrightness() > fThreshold ? 1 : 0;
    return cBright;
}
} // namespace

TEST(FileBrowser, OpensLightOnDarkInAFolderThatExistsWithAnEmptyFileField)
{
    REQUIRE_DISPLAY();
    const juce::File work = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile("velto-file-browser-" + juce::String(getpid()), "");
    const juce::File home = work.getChildFile("home");
    const juce::File noPrograms = work.getChildFile("no-programs");
    ASSERT_TRUE(home.createDirectory());
    ASSERT_TRUE(noPrograms.createDirectory());
    // The documents folder the core proposes for opening does not exist.
    const juce::File documents = home.getChildFile("Documents");

    CQELLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    juce::String strField = "(no browser found)";
    juce::File root;
    int cBrightTitlePixels = -1;
    int cBrightBackgroundPixels = -1;
    {
        const ScopedNoDesktopDialogs noDialogs(noPrograms);
        const ModalGuard guard;
        juce::MessageManager::callAsync([&] {
            auto* pDialog = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
            if (pDialog == nullptr)
                return;
            juce::Component* pContent = pDialog->getContentComponent();
            auto* pBrowser = pContent != nullptr ? FindChild<juce::FileBrowserComponent>(*pContent) : nullptr;
            auto* pField = pBrowser != nullptr ? FindChild<juce::TextEditor>(*pBrowser) : nullptr;
            if (pField != nullptr)
            {
                strField = pField->getText();
                root = pBrowser->getRoot();
                // The title is drawn in the strip of the content above the
                // browser, on the dialog's background.
                const juce::Image image = pDialog->createComponentSnapshot(pDialog->getLocalBounds());
                const auto content = pContent->getBoundsInParent();
                juce::Rectangle<int> title(content.getX(), content.getY(), content.getWidth(),
                                                 pBrowser->getY());
                cBrightTitlePixels = CountBrightPixels(image, title, 0.75f);
                cBrightBackgroundPixels = CountBrightPixels(image, title.removeFromTop(4), 0.3f);
            }
            pDialog->exitModalState(0);
        });
        juce::File chosen;
        EXPECT_FALSE(ChooseFileToOpen("Open Program or Bank", documents, "*.xml", chosen));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    work.deleteRecursively();

    EXPECT_EQ(strField, "");
    EXPECT_EQ(root, home);
    EXPECT_GT(cBrightTitlePixels, 20);
    EXPECT_EQ(cBrightBackgroundPixels, 0);
}
