// JUCE's GUI side (message manager, desktop, image renderers) for every test
// of the program; components paint into images without a display.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace
{
class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_pGui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { m_pGui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_pGui;
};

const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);
} // namespace
