// JUCE's message manager and font system for the whole test program, so
// components can be built and painted into images without a display.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{

class JuceGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { m_pInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { m_pInitialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_pInitialiser;
};

const auto* g_pEnvironment = ::testing::AddGlobalTestEnvironment(new JuceGuiEnvironment);

} // namespace
