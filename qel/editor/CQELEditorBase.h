// The framework half of every product's editor. It owns the widget registry
// and kinds, the GUI event queue and parameter bindings, the image manager
// with the framework's images, the toolbar and its popup menus, and in the
// standalone application the menu bar. It reaches the core only through the
// seven interfaces it takes when built (null after Detach), and is the core's
// view of the editor: the core reports parameter and program-name changes,
// forwards the commands it does not handle and asks for the event queue.
// Other threads only post GUI events; the editor's timer performs them on
// the message thread.
#pragma once

#include "qel/core/ICommandHandler.h"
#include "qel/core/IEventQueueAccessor.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IQELInternal.h"
#include "qel/core/IStateChangeNotifier.h"
#include "qel/editor/IImageManagerAccessor.h"
#include "qel/gui/CImageManager.h"
#include "qel/guievent/CGuiEventListener.h"
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/guievent/IGuiEventHandler.h"
#include "qel/log/qel_messagebox.h"
#include "qel/widget/CWidgetFactory.h"
#include "qel/widget/CWidgetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class CQELWidget;
class IGetParameterValue;
class IGetStateValue;
class CQELAudioProcessor;
class IHostParameterChangeNotifier;
class IKABStatus;
class IParameterValueDescriber;

class CQELEditorBase : public juce::AudioProcessorEditor,
                       public IEventQueueAccessor,
                       public IParameterChangeListener,
                       public IInternalParameterChangeNotifier,
                       public IStateChangeNotifier,
                       public ICommandHandler,
                       public IGuiEventHandler,
                       public juce::Timer,
                       public IImageManagerAccessor,
                       public IQELInternal,
                       public juce::MenuBarModel
{
public:
    // The core also provides the seven interfaces the editor and its widgets
    // use; a processor lacking one leaves that pointer null.
    explicit CQELEditorBase(juce::AudioProcessor& core);
    ~CQELEditorBase() override;

    // IEventQueueAccessor
    CGuiEventQueue* GetGuiEventQueue() override;
    // IParameterChangeListener: any thread; only updates bindings and posts.
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) override;
    // IInternalParameterChangeNotifier: how the core reports an internal
    // parameter's new block; the flags are the core's, so only the block
    // reaches the editor.
    void InternalParameterChanged(int iIndex, int cbData, const void* pData, bool bNotifyGUI,
                                  bool bNotifyParameterManager) override;
    // IStateChangeNotifier: any thread; posts the name to the program field.
    bool ProgramNameChanged(const char* szProgramName) override;
    // ICommandHandler: the menu buttons' commands open their menus; the rest
    // go to HandleEditorCommand.
    bool HandleCommand(int iCommand, int iArgument) override;
    // IGuiEventHandler: true keeps the event queued.
    bool HandleGuiEvent(GuiEvent* pEvent) override;
    // IImageManagerAccessor
    CImageManager* GetImageManager() override;
    // IQELInternal: drops every reference to the core, the widgets' included.
    void Detach() override;

    // Product hooks.
    virtual bool HandleEditorCommand(int iCommand, int iArgument);
    virtual void OnInternalParameterChanged(int iIndex, int cbData, const void* pData);
    virtual void OnParameterChanged(int iIndex, float fPlainValue, float fNormalisedValue);

    // juce::Timer: performs the queued events; see the .cpp for the rhythm.
    void timerCallback() override;

    // juce::MenuBarModel: the standalone application's menu bar.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int iMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int iMenuItemID, int iMenuIndex) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Creating widgets; message thread. A parameter of kiParameterUnbound
    // binds nothing; natural sizes replace the width and height given.
    CQELWidget* CreateWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y, int nWidth,
                             int nHeight, bool bVisible);
    CQELWidget* CreateVisibleWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y,
                                    int nWidth, int nHeight);
    CQELWidget* CreateHiddenWidget(int iParentID, int iKind, int iWidgetID, int iParameter, int x, int y,
                                   int nWidth, int nHeight);
    CQELWidget* CreateByKind(int iKind);
    bool SetWidgetInterfaces(CQELWidget* pWidget);
    // Any thread: the widget shows or hides at the next tick.
    void ShowWidget(int iWidgetID, bool bVisible);
    // Decodes PNG data and adds it under the id; false when it is no image.
    bool AddImage(int iImageID, const void* pPNGData, int cbSize);
    // The core's report of an internal parameter; any thread.
    void InternalParameterChanged(int iIndex, int cbData, const void* pData);
    // Performs every queued event, except deferrable ones while held.
    bool DispatchGuiEvents(bool bHoldDeferrable);

    CWidgetManager& GetWidgetManager() { return m_WidgetManager; }

    static constexpr juce::uint32 kBackgroundColour = 0xffd8d8d8;
    static constexpr int kFirstTickMs = 10;
    static constexpr int kDeferredTickMs = 25;
    static constexpr int kIdleTickMs = 100;
    static constexpr int kDeferPhases = 4;

protected:
    // Makes the processor forget this editor once no thread is using it.
    // Some hosts delete the editor without releasing it, so the destructor
    // does: the product's editor calls this first thing in its own destructor,
    // before its base is torn down, and the base's destructor calls it again.
    // A detached editor has no processor to tell.
    void ReleaseFromProcessor();

    // The popup menus of the toolbar's buttons. File and Options return
    // false without the core's state interface; the other two always true.
    bool ShowFileMenu();
    bool ShowProgramMenu();
    bool ShowStoreToMenu();
    bool ShowOptionsMenu();

    // The framework's images 10000 to 10018 from the built-in PNG data.
    bool LoadFrameworkImages();
    void CreateToolbar();

    CWidgetManager m_WidgetManager;
    CGuiEventQueue m_GuiEventQueue;
    CGuiEventListener m_GuiEventListener;
    CImageManager m_ImageManager;
    CWidgetFactory m_WidgetFactory;
    IHostParameterChangeNotifier* m_pHostParameterChangeNotifier = nullptr;
    IInternalParameterChangeNotifier* m_pInternalParameterChangeNotifier = nullptr;
    IGetParameterValue* m_pGetParameterValue = nullptr;
    ICommandHandler* m_pCommandHandler = nullptr;
    IGetStateValue* m_pGetStateValue = nullptr;
    IKABStatus* m_pKABStatus = nullptr;
    IParameterValueDescriber* m_pParameterValueDescriber = nullptr;
    // The processor whose editor-use guard this editor is under; null once
    // detached, as the processor may be gone then.
    CQELAudioProcessor* m_pGuardedProcessor = nullptr;
    CQELWidget* m_pRoot = nullptr;
    int m_iDeferPhase = 0;
    juce::PopupMenu m_AppleMenuItems;
    juce::CriticalSection m_DispatchLock;

private:
    // While an editor is open its host pumps the message loop: messages kept
    // until a box may be shown are shown then.
    CMessageBoxPlace m_MessageBoxPlace;

    void RegisterWidgetKinds();
    // Runs the menu on the button with the id through the popup hook: the
    // chosen item, 0 when dismissed or when the button is missing, and
    // kiEditorGone when the editor was deleted while the menu was open (then
    // the caller must not touch the editor any more).
    int RunMenuOn(int iButtonID, const juce::PopupMenu& menu);
    static constexpr int kiEditorGone = -1;
    void SendCommand(int iCommand, int iArgument);
    // Runs a menu's choice from the message loop, after the command that
    // opened the menu; not at all when the editor is gone by then.
    void RunAfterMenu(std::function<void(CQELEditorBase&)> action);
    void RepaintParent();
};
