// The test product's editor: a minimal editor with the interfaces the plug-in
// core reaches its editor through, recording what reaches it.
#pragma once

#include "qel/core/ICommandHandler.h"
#include "qel/core/IEventQueueAccessor.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IQELInternal.h"
#include "qel/core/IStateChangeNotifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>
#include <vector>

class CQELCore;

class CQELEditor : public juce::AudioProcessorEditor,
                   public IEventQueueAccessor,
                   public IParameterChangeListener,
                   public IStateChangeNotifier,
                   public ICommandHandler,
                   public IQELInternal
{
public:
    explicit CQELEditor(CQELCore* pCore);

    CGuiEventQueue* GetGuiEventQueue() override;
    void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) override;
    bool ProgramNameChanged(const char* szProgramName) override;
    bool HandleCommand(int iCommandId, int iArgument) override;
    void Detach() override;

    std::atomic<int> m_cParameterChanges{0};
    std::atomic<int> m_cQueueRequests{0};
    std::vector<std::string> m_vProgramNames;
    std::vector<int> m_vCommands;
    bool m_bDetached = false;
};
