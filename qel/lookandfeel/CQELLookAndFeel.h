// The framework's look for JUCE's standard components: dark grey with white
// text, popup-menu items drawn with the white and dark bitmap fonts, and the
// framework's own combo boxes, scroll bars, text editor outlines, tick boxes,
// file browser layout and alert box icons. Each plug-in core installs one as JUCE's default.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CQELLookAndFeel : public juce::LookAndFeel_V2
{
public:
    CQELLookAndFeel();
    ~CQELLookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool bOver, bool bDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool bTicked, bool bEnabled, bool bOver, bool bDown) override;
    void drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& scrollbar, int iWidth, int iHeight,
                             int iDirection, bool bVertical, bool bOver, bool bDown) override;
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int iWidth, int iHeight,
                       bool bVertical, int iThumbStart, int iThumbSize, bool bOver, bool bDown) override;
    int getDefaultScrollbarWidth() override;
    void drawTextEditorOutline(juce::Graphics& g, int iWidth, int iHeight, juce::TextEditor& editor) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent(juce::FileBrowserComponent& browser,
                                    juce::DirectoryContentsDisplayComponent* pList,
                                    juce::FilePreviewComponent* pPreview, juce::ComboBox* pPathBox,
                                    juce::TextEditor* pFileNameBox, juce::Button* pGoUpButton) override;
    void drawPopupMenuBackground(juce::Graphics& g, int iWidth, int iHeight) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool bSeparator, bool bActive,
                           bool bHighlighted, bool bTicked, bool bSubmenu, const juce::String& text,
                           const juce::String& shortcut, const juce::Drawable* pIcon,
                           const juce::Colour* pTextColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics& g, int iWidth, int iHeight, bool bMouseOverBar,
                               juce::MenuBarComponent& bar) override;
    void drawMenuBarItem(juce::Graphics& g, int iWidth, int iHeight, int iItemIndex, const juce::String& text,
                         bool bMouseOverItem, bool bMenuOpen, bool bMouseOverBar,
                         juce::MenuBarComponent& bar) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool bSeparator, int iStandardHeight,
                                   int& iWidth, int& iHeight) override;
    void drawComboBox(juce::Graphics& g, int iWidth, int iHeight, bool bDown, int iButtonX, int iButtonY,
                      int iButtonW, int iButtonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;

private:
    // Copies of the white and dark 256-code glyph sheets (images 10017 and
    // 10018): popup menus are drawn where no editor's image manager is at hand.
    std::unique_ptr<juce::Image> pImageUltraFontWhite;
    std::unique_ptr<juce::Image> pImageUltraFontDark;
};
