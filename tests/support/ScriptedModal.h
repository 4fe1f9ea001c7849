// A test's stand-in for the person at the screen: installed as the modal
// runner while it lives, it answers popup menus through m_Menu and runs modal
// loops through m_ModalLoop when these are set, and passes what it has no
// script for to the runner installed before it. Scripts end in the reverse
// order of their start.
#pragma once

#include "qel/gui/ModalHook.h"

#include <gtest/gtest.h>

#include <functional>

class CScriptedModal : public IModalRunner
{
public:
    using MenuScript = std::function<int(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)>;
    using ModalLoopScript = std::function<int(juce::Component& modalComponent)>;

    CScriptedModal() : m_pBefore(SetModalRunner(this)) {}
    ~CScriptedModal() { EXPECT_EQ(SetModalRunner(m_pBefore), this) << "a script ended before a later one"; }
    CScriptedModal(const CScriptedModal&) = delete;
    CScriptedModal& operator=(const CScriptedModal&) = delete;

    int RunPopupMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        return m_Menu ? m_Menu(menu, options) : m_pBefore->RunPopupMenu(menu, options);
    }

    int RunModalLoop(juce::Component& modalComponent) override
    {
        return m_ModalLoop ? m_ModalLoop(modalComponent) : m_pBefore->RunModalLoop(modalComponent);
    }

    MenuScript m_Menu;
    ModalLoopScript m_ModalLoop;

private:
    IModalRunner* const m_pBefore;
};
