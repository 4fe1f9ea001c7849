// The editor's toolbar, the popup menus of its four menu buttons and the
// standalone application's menu bar.
#include "qel/core/ICommandHandler.h"
#include "qel/core/IGetStateValue.h"
#include "qel/core/qel_identity.h"
#include "qel/editor/CQELEditorBase.h"
#include "qel/editor/EditorIds.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/editor/PopupMenuBuilder.h"
#include "qel/editor/Utf8Text.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/gui/ModalHook.h"
#include "qel/log/qel_language.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/WidgetKind.h"

namespace
{
// A text id with no string gives an empty text rather than a null pointer.
juce::String LanguageText(int iTextID)
{
    const char* szText = GetLanguageString(iTextID);
    return juce::String::fromUTF8(szText != nullptr ? szText : "");
}

// The bars' geometry: the top bar holds the program controls, the bottom bar
// the tempo field, the MIDI indicator and the DSP-load meter.
const int kxBar = 1;
// Both bars share x, width and height; only y differs, 1 for the top bar and 549 for the bottom
// one.
const int kyTopBar = 1;
const int kyBottomBar = 549;
const int kcxBar = 710;
const int kcyBar = 22;
} // namespace

void CQELEditorBase::CreateToolbar()
{
    using namespace EditorIds;
    const int kiUnbound = kiParameterUnbound;

    // The root is built by hand rather than through CreateWidget. It gets its id and interfaces,
    // is added under parent 0 at the editor's current size, then becomes the editor's child so
    // that resized keeps it filling the editor.
    m_pRoot = CreateByKind(wk_container);
    m_pRoot->SetWidgetID(kiWidgetRoot);
    SetWidgetInterfaces(m_pRoot);
    m_WidgetManager.AddWidget(m_pRoot, 0, 0, 0, getWidth(), getHeight(), true);
    addAndMakeVisible(m_pRoot);

    // Each helper creates the widget under its parent and then casts it. A failed creation casts
    // to null, so the style, image or text step is skipped.
    const auto addBar = [&](int iBarID, int y, int iStyle) {
        if (auto* pBar = dynamic_cast<CQELContainer*>(
                CreateVisibleWidget(kiWidgetRoot, wk_container, iBarID, kiUnbound, kxBar, y, kcxBar, kcyBar)))
            pBar->SetStyle(iStyle);
    };
    const auto addImage = [&](int iParentID, int iWidgetID, int iImageID, int x, int y, int nWidth, int nHeight) {
        if (auto* pContainer = dynamic_cast<CQELContainer*>(
                CreateVisibleWidget(iParentID, wk_container, iWidgetID, kiUnbound, x, y, nWidth, nHeight)))
            pContainer->SetImage(iImageID);
    };
    const auto addSeparator = [&](int iParentID, int x) {
        // A separator is a one-pixel-wide image container as tall as the bar, with no id of its
        // own.
        addImage(iParentID, kiWidgetAnonymous, fid_separator, x, 0, 1, kcyBar);
    };
    const auto addCommand = [&](int iWidgetID, int x, int y, int nWidth, int nHeight, const juce::String& text,
                                bool bSendOnPress) {
        // Commands always sit in the top bar. An empty text leaves the widget's own text, as for
        // the program-list area.
        if (auto* pCommand = dynamic_cast<CQELCommand*>(
                CreateVisibleWidget(kiWidgetTopBar, wk_command, iWidgetID, kiUnbound, x, y, nWidth, nHeight)))
        {
            if (text.isNotEmpty())
                pCommand->SetText(text.toRawUTF8());
            // The four menu buttons and Compare send on press; Previous, Next and Store do not.
            pCommand->SetSendOnPress(bSendOnPress);
        }
    };

    addBar(kiWidgetTopBar, kyTopBar, cs_framedBoxToo);
    // Top bar from left to right: File at 3, a separator at 28, the name field from 31 to 221,
    // Previous and Next at 224 and 239, a separator at 257, Compare, Store and Store To from 260
    // to 375, a separator at 377, then Options at 380.
    addSeparator(kiWidgetTopBar, 28);
    addCommand(kiWidgetFile, 3, 3, 24, 16, LanguageText(kiTextFile), true);
    CreateVisibleWidget(kiWidgetTopBar, wk_programName, kiWidgetProgramName, kiUnbound, 31, 2, 190, 18);
    // No text: a click area over the right end of the program name.
    addCommand(kiWidgetProgramList, 204, 2, 15, 18, {}, true);
    addCommand(kiWidgetPrevious, 224, 3, 15, 16, "-", false);
    addCommand(kiWidgetNext, 239, 3, 15, 16, "+", false);
    addSeparator(kiWidgetTopBar, 257);
    addCommand(kiWidgetCompare, 260, 3, 30, 16, LanguageText(kiTextCompare), true);
    addCommand(kiWidgetStore, 290, 3, 35, 16, LanguageText(kiTextStore), false);
    addCommand(kiWidgetStoreTo, 325, 3, 50, 16, LanguageText(kiTextStoreTo), true);
    addSeparator(kiWidgetTopBar, 377);
    addCommand(kiWidgetOptions, 380, 3, 42, 16, LanguageText(kiTextOptions), true);

    // The bottom bar fills from the right: the meter at 676, its symbol at 657, a separator at
    // 655, the MIDI indicator at 635 and a separator at 633. The standalone build adds the tempo
    // field at 591 and a separator at 588.
    addBar(kiWidgetBottomBar, kyBottomBar, cs_framedBox);
    // A width and height of 0 are replaced by the widget's natural size.
    CreateVisibleWidget(kiWidgetBottomBar, wk_cpuMeter, kiWidgetCPUMeter, kiUnbound, 676, 6, 0, 0);
    addImage(kiWidgetBottomBar, kiWidgetAnonymous, fid_dspLoadSymbol, 657, 2, 18, 18);
    addSeparator(kiWidgetBottomBar, 655);
    addImage(kiWidgetBottomBar, kiWidgetMidiIndicator, fid_midiIdle, 635, 2, 18, 18);
    addSeparator(kiWidgetBottomBar, 633);
    if (IsStandaloneBuild())
    {
        CreateVisibleWidget(kiWidgetBottomBar, wk_tempo, kiWidgetTempo, kiUnbound, 591, 3, 0, 0);
        addSeparator(kiWidgetBottomBar, 588);
    }

    // The DSP-load meter repaints on every tick.
    m_GuiEventQueue.PushEvent(new GuiEvent(kiWidgetCPUMeter, get_redrawRepeat));
}

int CQELEditorBase::RunMenuOn(int iButtonID, const juce::PopupMenu& menu)
{
    // A missing button leaves the menu unshown and reads as a dismissal.
    juce::Component* pButton = m_WidgetManager.FindWidget(iButtonID);
    if (pButton == nullptr)
        return 0;
    // RunPopupMenu may run a nested loop in which the editor is deleted. The safe pointer is
    // checked afterwards, so the caller learns of it before touching any member.
    const juce::Component::SafePointer<CQELEditorBase> pThis(this);
    const int iChoice = RunPopupMenu(menu, juce::PopupMenu::Options().withTargetComponent(pButton));
    return pThis == nullptr ? kiEditorGone : iChoice;
}

void CQELEditorBase::SendCommand(int iCommand, int iArgument)
{
    // After Detach the handler is null and the command is dropped.
    if (m_pCommandHandler != nullptr)
        m_pCommandHandler->HandleCommand(iCommand, iArgument);
}

// A menu opened by a toolbar button runs inside the button's command, which
// the core hands the editor under the processor's editor-use guard. What the
// chosen item does (a file chooser, the about box, a program change that may
// report) runs from the message loop once that command has returned and the
// guard is let go, so a host closing the editor meanwhile does not wait for
// it. Nothing runs when the editor is gone by then.
void CQELEditorBase::RunAfterMenu(std::function<void(CQELEditorBase&)> action)
{
    juce::MessageManager::callAsync(
        [pThis = juce::Component::SafePointer<CQELEditorBase>(this), action = std::move(action)] {
            if (pThis != nullptr)
                action(*pThis);
        });
}

void CQELEditorBase::RepaintParent()
{
    // Repaints the component the editor sits in, if it has one.
    if (auto* pParent = getParentComponent())
        pParent->repaint();
}

bool CQELEditorBase::ShowFileMenu()
{
    using namespace EditorIds;
    // Without the state interface no menu is shown, and returning false leaves the command to
    // HandleEditorCommand.
    if (m_pGetStateValue == nullptr)
        return false;
    CPopupMenuBuilder builder;
    builder.AddItem(kiFileMenuNewBank, LanguageText(kiTextNewBank));
    builder.AddItem(kiFileMenuNewProgram, LanguageText(kiTextNewProgram));
    builder.AddSeparator();
    builder.AddItem(kiFileMenuOpen, LanguageText(kiTextOpen));
    builder.AddItem(kiFileMenuSaveBank, LanguageText(kiTextSaveBank));
    builder.AddItem(kiFileMenuSaveProgram, LanguageText(kiTextSaveProgram));
    builder.AddSeparator();
    // Recent files take ids from kiFileMenuFirstRecent upward; the default case below maps them
    // back.
    builder.AddRecentFiles(m_pGetStateValue->GetRecentFiles(), kiFileMenuFirstRecent);

    const int iChoice = RunMenuOn(kiWidgetFile, builder.GetMenu());
    // The editor is deleted, so return without touching any member.
    if (iChoice == kiEditorGone)
        return true;
    int iCommand = 0;
    int iArgument = 0;
    switch (iChoice)
    {
    case 0:
        break;
    case kiFileMenuNewBank:
        iCommand = CoreIds::kiCommandNewBank;
        break;
    case kiFileMenuNewProgram:
        iCommand = CoreIds::kiCommandNewProgram;
        break;
    case kiFileMenuOpen:
        iCommand = CoreIds::kiCommandOpen;
        break;
    case kiFileMenuSaveBank:
        iCommand = CoreIds::kiCommandSaveBank;
        break;
    case kiFileMenuSaveProgram:
        iCommand = CoreIds::kiCommandSaveProgram;
        break;
    default:
        if (iChoice >= kiFileMenuFirstRecent)
        {
            iCommand = CoreIds::kiCommandOpenRecent;
            // The argument is the recent file's position: a choice of kiFileMenuFirstRecent + 2
            // opens the third entry, passing 2.
            iArgument = iChoice - kiFileMenuFirstRecent;
        }
        break;
    }
    // A dismissal, or an id that matches no item, only repaints the parent.
    if (iCommand == 0)
    {
        RepaintParent();
        return true;
    }
    RunAfterMenu([iCommand, iArgument](CQELEditorBase& editor) {
        // The command may run a nested loop of its own (a file chooser).
        const juce::Component::SafePointer<CQELEditorBase> pEditor(&editor);
        editor.SendCommand(iCommand, iArgument);
        if (pEditor != nullptr)
            pEditor->RepaintParent();
    });
    return true;
}

bool CQELEditorBase::ShowProgramMenu()
{
    CPopupMenuBuilder builder;
    // Without the state interface the menu still opens, empty.
    if (m_pGetStateValue != nullptr)
    {
        const int cPrograms = m_pGetStateValue->GetProgramCount();
        // Item ids are the 1-based program numbers, which keeps 0 free for a dismissal. Program n
        // is read and selected as index n - 1.
        for (int n = 1; n <= cPrograms; ++n)
        {
            // The buffer is zeroed and read back no further than its 24 bytes, so a name that
            // fills it without a terminator stays in bounds.
            char szName[24] = {};
            m_pGetStateValue->GetProgramName(n - 1, szName);
            builder.AddItem(n, juce::String(n) + ". " + ReadUtf8Buffer(szName, sizeof szName));
        }
    }
    const int iChoice = RunMenuOn(EditorIds::kiWidgetProgramList, builder.GetMenu());
    // A dismissal (0) and kiEditorGone (-1) both end here.
    if (iChoice <= 0)
        return true;
    RunAfterMenu([iChoice](CQELEditorBase& editor) {
        // The interface is checked again when the action runs, since Detach may have cleared it
        // after the menu closed.
        if (editor.m_pGetStateValue == nullptr)
            return;
        const juce::Component::SafePointer<CQELEditorBase> pEditor(&editor);
        editor.m_pGetStateValue->SelectProgram(iChoice - 1);
        if (pEditor != nullptr)
            pEditor->RepaintParent();
    });
    return true;
}

bool CQELEditorBase::ShowStoreToMenu()
{
    // Unlike File and Options, a missing state interface still counts as handled, so
    // HandleEditorCommand never sees this command.
    if (m_pGetStateValue == nullptr)
        return true;
    CPopupMenuBuilder builder;
    const int cPrograms = m_pGetStateValue->GetProgramCount();
    for (int n = 1; n <= cPrograms; ++n)
    {
        char szName[24] = {};
        m_pGetStateValue->GetProgramName(n - 1, szName);
        builder.AddItem(n, juce::String(n) + ". " + ReadUtf8Buffer(szName, sizeof szName));
    }
    const int iChoice = RunMenuOn(EditorIds::kiWidgetStoreTo, builder.GetMenu());
    if (iChoice > 0)
        RunAfterMenu([iChoice](CQELEditorBase& editor) { editor.SendCommand(CoreIds::kiCommandStoreTo, iChoice); });
    return true;
}

bool CQELEditorBase::ShowOptionsMenu()
{
    using namespace EditorIds;
    if (m_pGetStateValue == nullptr)
        return false;
    // Start is enabled only while learning is off, and Stop only while it is on.
    const bool bLearning = m_pGetStateValue->IsMidiLearnActive();
    CPopupMenuBuilder builder;
    builder.AddItem(kiOptionsStartLearn, LanguageText(kiTextStartLearn), !bLearning);
    builder.AddItem(kiOptionsStopLearn, LanguageText(kiTextStopLearn), bLearning);
    builder.AddSeparator();
    // The audio-setup item exists only in the standalone build.
    if (IsStandaloneBuild())
        builder.AddItem(kiOptionsAudioSetup, LanguageText(kiTextAudioSetup));
    builder.AddSeparator();
    builder.AddItem(kiOptionsWebsite, LanguageText(kiTextWebsite));
    builder.AddSeparator();
    builder.AddItem(kiOptionsAbout, LanguageText(kiTextAbout));

    const int iChoice = RunMenuOn(kiWidgetOptions, builder.GetMenu());
    int iCommand = 0;
    switch (iChoice)
    {
    case kiOptionsStartLearn:
        iCommand = CoreIds::kiCommandLearnOn;
        break;
    case kiOptionsStopLearn:
        iCommand = CoreIds::kiCommandLearnOff;
        break;
    case kiOptionsAudioSetup:
        iCommand = CoreIds::kiCommandAudioSetup;
        break;
    case kiOptionsWebsite:
        iCommand = CoreIds::kiCommandWebsite;
        break;
    case kiOptionsAbout:
        iCommand = CoreIds::kiCommandAbout;
        break;
    default:
        // Dismissed, or the editor is gone.
        return true;
    }
    // The menu bar's "Midi Learn" items are enabled afresh when next shown.
    const bool bLearnChanged = iChoice == kiOptionsStartLearn || iChoice == kiOptionsStopLearn;
    RunAfterMenu([iCommand, bLearnChanged](CQELEditorBase& editor) {
        const juce::Component::SafePointer<CQELEditorBase> pEditor(&editor);
        editor.SendCommand(iCommand, 0);
        // The bar's items only need refreshing where the bar exists, in the standalone build, and
        // only when the editor survived the command.
        if (pEditor != nullptr && bLearnChanged && IsStandaloneBuild())
            pEditor->menuItemsChanged();
    });
    return true;
}

juce::StringArray CQELEditorBase::getMenuBarNames()
{
    // The names are listed in the order of getMenuForIndex's indices 0, 1 and 2.
    return {"File", "Midi Learn", "Help"};
}

juce::PopupMenu CQELEditorBase::getMenuForIndex(int iMenuIndex, const juce::String&)
{
    using namespace EditorIds;
    juce::PopupMenu menu;
    switch (iMenuIndex)
    {
    case 0:
        menu.addItem(kiBarNewProgram, "New Program");
        menu.addItem(kiBarNewBank, "New Bank");
        menu.addSeparator();
        menu.addItem(kiBarOpen, "Open...");
        menu.addItem(kiBarSaveProgram, "Save Program As...");
        menu.addItem(kiBarSaveBank, "Save Bank As...");
        break;
    case 1:
    {
        // The learn state is read each time the bar opens this menu. Without the state interface
        // Start is enabled and Stop disabled.
        const bool bLearning = m_pGetStateValue != nullptr && m_pGetStateValue->IsMidiLearnActive();
        menu.addItem(kiBarStartLearn, "Start Midi Learn", !bLearning);
        menu.addItem(kiBarStopLearn, "Stop Midi Learn", bLearning);
        break;
    }
    case 2:
        // The help item's text carries the product's name from the identity record.
        menu.addItem(kiBarManual, juce::String::fromUTF8(g_ProductIdentity.szName) + " Help");
        menu.addSeparator();
        menu.addItem(kiBarWebsite, LanguageText(kiTextWebsite));
        break;
    default:
        break;
    }
    return menu;
}

void CQELEditorBase::menuItemSelected(int iMenuItemID, int)
{
    using namespace EditorIds;
    // This is taken before any command runs, since a command may delete the editor. Only the learn
    // case touches the editor afterwards, and it checks first.
    const juce::Component::SafePointer<CQELEditorBase> pThis(this);
    // The menu index is ignored and the item id alone picks the command, so the application menu's
    // About and Preferences go through the same switch.
    switch (iMenuItemID)
    {
    case kiBarNewProgram:
        SendCommand(CoreIds::kiCommandNewProgram, 0);
        break;
    case kiBarNewBank:
        SendCommand(CoreIds::kiCommandNewBank, 0);
        break;
    case kiBarOpen:
        SendCommand(CoreIds::kiCommandOpen, 0);
        break;
    case kiBarSaveProgram:
        SendCommand(CoreIds::kiCommandSaveProgram, 0);
        break;
    case kiBarSaveBank:
        SendCommand(CoreIds::kiCommandSaveBank, 0);
        break;
    case kiBarStartLearn:
    case kiBarStopLearn:
        SendCommand(iMenuItemID == kiBarStartLearn ? CoreIds::kiCommandLearnOn : CoreIds::kiCommandLearnOff, 0);
        // Tells the bar's listeners to rebuild the menus, so the learn items' enabled states
        // follow the new state.
        if (pThis != nullptr)
            menuItemsChanged();
        break;
    case kiBarManual:
        SendCommand(CoreIds::kiCommandManual, 0);
        break;
    case kiBarWebsite:
        SendCommand(CoreIds::kiCommandWebsite, 0);
        break;
    case kiBarAbout:
        SendCommand(CoreIds::kiCommandAbout, 0);
        break;
    case kiBarPreferences:
        SendCommand(CoreIds::kiCommandAudioSetup, 0);
        break;
    default:
        break;
    }
}
