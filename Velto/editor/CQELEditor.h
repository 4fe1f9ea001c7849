// The product's editor as the plug-in core sees it: a panel of the product's
// size that takes the core's interfaces when it is built, hears parameter and
// program-name changes, lets the core's commands fall through to it and drops
// the core when the core goes first. The skinned widgets, the toolbar and the
// GUI event queue join it with the editor base.
#pragma once

#include "qel/core/ICommandHandler.h"
#include "qel/core/IEventQueueAccessor.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IQELInternal.h"
#include "qel/core/IStateChangeNotifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CQELCore;
class IGetStateValue;

class CQELEditor : public juce::AudioProcessorEditor,
                   public IEventQueueAccessor,
                   public IParameterChangeListener,
                   public IStateChangeNotifier,
                   public ICommandHandler,
                   public IQELInternal,
                   private juce::AsyncUpdater
{
public:
    static const int kcxEditor = 712;
    static const int kcyEditor = 572;

    explicit CQELEditor(CQELCore* pCore);
    ~CQELEditor() override;

    // IEventQueueAccessor: no queue until the editor base brings one.
    CGuiEventQueue* GetGuiEventQueue() override;
    // IParameterChangeListener: may run on any thread; only asks for a repaint.
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) override;
    // IStateChangeNotifier
    bool ProgramNameChanged(const char* szProgramName) override;
    // ICommandHandler: the product editor handles no command of its own.
    bool HandleCommand(int iCommandId, int iArgument) override;
    // IQELInternal
    void Detach() override;

    void paint(juce::Graphics& g) override;

private:
    void handleAsyncUpdate() override;

    std::atomic<IGetStateValue*> m_pGetStateValue{nullptr};
};
