// Maps MIDI continuous controllers to exposed parameters; one controller may
// drive several parameters, a parameter follows at most one controller.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class CParameterManager;

struct MidiControlMapping
{
    int controller;
    int parameter;
};

class CMidiControlManager
{
public:
    CMidiControlManager();
    ~CMidiControlManager();

    void SetParameterManager(CParameterManager* pParameterManager);
    void Lock();
    void Unlock();

    void Clear();
    // The controller of the parameter's mapping, or -1.
    int GetController(int iParameter);
    bool RemoveParameter(int iParameter);
    // False when the parameter already follows this controller; otherwise
    // its old mapping goes and the new one is appended.
    bool Assign(int iController, int iParameter);
    // Sets every parameter of the controller, in map order, on the audio
    // thread without waiting for the parameter manager's lock; does nothing
    // until a parameter manager is set.
    void Dispatch(int iSampleOffset, int iController, float fValue);

private:
    juce::CriticalSection m_Lock;
    CParameterManager* m_pParameterManager = nullptr;
    std::vector<MidiControlMapping> m_vMidiControlMap;
};
