/*
 * Keeps a list of controller-to-parameter pairs under one critical section and forwards controller
 * values to the parameter manager it was given. Assign keeps each parameter in at most one pair,
 * while a controller may appear in many. Lock and Unlock let a caller hold the same section across
 * several calls, which works because the JUCE critical section is re-entrant.
 */
#include "qel/state/CMidiControlManager.h"

#include "qel/state/CParameterManager.h"

#include <algorithm>

CMidiControlManager::CMidiControlManager() = default;

CMidiControlManager::~CMidiControlManager() = default;

void CMidiControlManager::SetParameterManager(CParameterManager* pParameterManager)
{
    const juce::ScopedLock lock(m_Lock);
    m_pParameterManager = pParameterManager;
}

void CMidiControlManager::Lock()
{
    m_Lock.enter();
}

void CMidiControlManager::Unlock()
{
    m_Lock.exit();
}

void CMidiControlManager::Clear()
{
    const juce::ScopedLock lock(m_Lock);
    m_vMidiControlMap.clear();
}

int CMidiControlManager::GetController(int iParameter)
{
    const juce::ScopedLock lock(m_Lock);
    for (const MidiControlMapping& mapping : m_vMidiControlMap)
        if (mapping.parameter == iParameter)
            return mapping.controller;
    return -1;
}

bool CMidiControlManager::RemoveParameter(int iParameter)
{
    const juce::ScopedLock lock(m_Lock);
    const auto it = std::find_if(m_vMidiControlMap.begin(), m_vMidiControlMap.end(),
                                 [iParameter](const MidiControlMapping& mapping) { return mapping.parameter == iParameter; });
    if (it == m_vMidiControlMap.end())
        return false;
    m_vMidiControlMap.erase(it);
    return true;
}

bool CMidiControlManager::Assign(int iController, int iParameter)
{
    const juce::ScopedLock lock(m_Lock);
    for (const MidiControlMapping& mapping : m_vMidiControlMap)
        if (mapping.parameter == iParameter && mapping.controller == iController)
            return false;
    // Runs under the lock already held, which is re-entrant. It drops the parameter's earlier
    // pair, if any, so the parameter follows only the new controller.
    RemoveParameter(iParameter);
    m_vMidiControlMap.push_back({iController, iParameter});
    return true;
}

void CMidiControlManager::Dispatch(int iSampleOffset, int iController, float fValue)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_pParameterManager == nullptr)
        return;
    // Each value goes through the non-waiting setter, so holding this lock never waits on the
    // parameter manager's lock.
    for (const MidiControlMapping& mapping : m_vMidiControlMap)
        if (mapping.controller == iController)
            m_pParameterManager->SetParameterValueWithoutWaiting(iSampleOffset, mapping.parameter, fValue);
}
