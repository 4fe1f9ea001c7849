#include "kab/flow/CFeedbackRuns.h"

#include "kab/module/CModule.h"

CFeedbackRuns::CFeedbackRuns()
    : m_prgPlans(), m_prgbComputed(), m_prguAhead(), m_prguOffered(), m_prgiTicked(), m_rgSchedules(), m_prgSteps()
{
}

void CFeedbackRuns::AddInputs(int cInputs)
{
    m_vRunInputs.resize(m_vRunInputs.size() + static_cast<size_t>(cInputs));
}

void CFeedbackRuns::Plan(const OrderEntry* prgOrder, int cOrder)
{
    int cRunInputs = 0;
    for (int iPosition = 0; iPosition < cOrder; ++iPosition)
    {
        // Only modules on a loop run in feedback runs: the others' plan is
        // never read, and their modules are not touched.
        if (!prgOrder[iPosition].bZMode)
            continue;
        const CModule* pModule = prgOrder[iPosition].pModule;
        const int cInputs = pModule->GetInputCount();
        RunPlan& plan = m_prgPlans[iPosition];
        plan.bByBlock = pModule->TicksByBlock() && cInputs <= 32 && pModule->GetOutputCount() <= 32;
        plan.iFirstInput = static_cast<uint16_t>(cRunInputs);
        plan.cInputs = 0;
        // Only those that may compute in a row ask which of their inputs are
        // complete.
        if (!plan.bByBlock)
            continue;
        for (int i = 0; i < cInputs; ++i)
        {
            const InputPort& port = pModule->GetInputPort(i);
            const CModule* pSource = port.pSourceModule;
            if (port.brRule == br_unconnected || pSource == nullptr)
                continue;
            // A source in another chain has no place in this chain's order.
            const int iSource = pSource->GetOrder();
            if (iSource < 0 || iSource >= cOrder || prgOrder[iSource].pModule != pSource)
                continue;
            m_vRunInputs[static_cast<size_t>(cRunInputs++)] = {
                static_cast<uint8_t>(i), static_cast<uint8_t>(iSource),
                port.iSourceOutput < 32 ? static_cast<uint8_t>(port.iSourceOutput) : kcNoRunOutput};
            ++plan.cInputs;
        }
    }
    // What the runs' modules need of each other may have changed: every
    // schedule is searched again.
    m_cSchedules = 0;
    m_cStepsTaken = 0;
    m_bPlanned = true;
}

// The cRest samples after the first of the feedback run iFirst .. iLast.
// Ticking, a module reads through an input from a module before it in the run
// the sample of the same step, and from one at or after it (feedback) the
// sample of the step before. Either way, once every source of the module in
// the run holds its samples for the rest of the sub-block, the module may
// compute them in a row. Some outputs can be written before their module's
// inputs are all there (a delay that reads its sub-block ahead once its time
// is known, a compensation that follows a ratio alone); each such output lets
// more modules go. So modules compute in a row, or write ahead, in whatever
// order their sources allow; those that the sources still hold back (a loop
// that nothing breaks) then tick sample by sample, in the run's order, reading
// the others' finished samples. A run with a module that cannot tick in a row
// ticks whole, as its ticks may touch more than their own ports.
void CFeedbackRuns::TickRest(const OrderEntry* prgOrder, int iFirst, int iLast, int cRest)
{
    bool bByBlock = true;
    for (int i = iFirst; i <= iLast; ++i)
    {
        bByBlock = bByBlock && m_prgPlans[i].bByBlock;
        m_prgbComputed[i] = false;
        m_prguAhead[i] = 0;
        // No offer yet: an input set that is never offered, as all inputs
        // complete make the module compute instead.
        m_prguOffered[i] = ~0u;
    }
    if (bByBlock)
    {
        RunSchedule* pSchedule = FindSchedule(iFirst, iLast);
        if (pSchedule != nullptr && pSchedule->cSteps >= 0)
        {
            ReplayRun(prgOrder, *pSchedule, cRest);
        }
        else
        {
            if (pSchedule == nullptr)
                pSchedule = &AddSchedule(iFirst, iLast);
            pSchedule->cSteps = static_cast<int16_t>(SearchRun(prgOrder, *pSchedule, cRest, iFirst, false, 0));
        }
    }
    int cTicked = 0;
    for (int i = iFirst; i <= iLast; ++i)
        if (!m_prgbComputed[i])
            m_prgiTicked[cTicked++] = i;
    for (int n = 0; n < cRest && cTicked > 0; ++n)
        for (int k = 0; k < cTicked; ++k)
            prgOrder[m_prgiTicked[k]].pModule->Tick();
}

// Passes over the run until one lets no module go. In a pass, a module whose
// inputs are all complete computes its rest; one that has not been offered
// its complete inputs as they are now (offered once even with none complete:
// a delay may hold its sub-block from its first sample) writes ahead what
// they allow.
int CFeedbackRuns::SearchRun(const OrderEntry* prgOrder, const RunSchedule& schedule, int cRest, int iFrom, bool bProgress, int cSteps)
{
    const int iFirst = schedule.iFirst;
    const int iLast = schedule.iLast;
    RunStep* const prgSteps = m_prgSteps + schedule.iFirstStep;
    const int cRoom = (iLast - iFirst + 1) * kcStepsPerModule;
    for (;;)
    {
        for (int i = iFrom; i <= iLast; ++i)
        {
            if (m_prgbComputed[i])
                continue;
            CModule* pModule = prgOrder[i].pModule;
            const int cInputs = pModule->GetInputCount();
            const uint32_t uAll = cInputs == 32 ? ~0u : (1u << cInputs) - 1u;
            const uint32_t uComplete = CompleteInputs(i, iFirst, iLast, uAll);
            const bool bProgressBefore = bProgress;
            uint32_t uAhead = 0;
            if (uComplete == uAll)
            {
                pModule->TickBlock(cRest);
                m_prgbComputed[i] = true;
                bProgress = true;
            }
            else
            {
                if (uComplete == m_prguOffered[i])
                    continue;
                uAhead = pModule->WriteRunOutputsAhead(cRest, uComplete);
                if ((uAhead & ~m_prguAhead[i]) != 0)
                    bProgress = true;
                m_prguAhead[i] |= uAhead;
                m_prguOffered[i] = uComplete;
            }
            if (cSteps >= 0 && cSteps < cRoom)
                prgSteps[cSteps++] = {i, uComplete == uAll, bProgressBefore, uComplete, uAhead};
            else
                cSteps = -1;
        }
        if (!bProgress)
            return cSteps;
        bProgress = false;
        iFrom = iFirst;
    }
}

// The search's steps follow from what the modules write ahead alone: while
// each writes what it wrote when the steps were found, the search would take
// the same steps again.
void CFeedbackRuns::ReplayRun(const OrderEntry* prgOrder, RunSchedule& schedule, int cRest)
{
    RunStep* const prgSteps = m_prgSteps + schedule.iFirstStep;
    const int cSteps = schedule.cSteps;
    for (int k = 0; k < cSteps; ++k)
    {
        RunStep& step = prgSteps[k];
        const int i = step.iPosition;
        CModule* pModule = prgOrder[i].pModule;
        if (step.bTickBlock)
        {
            pModule->TickBlock(cRest);
            m_prgbComputed[i] = true;
            continue;
        }
        const uint32_t uAhead = pModule->WriteRunOutputsAhead(cRest, step.uComplete);
        const bool bProgress = step.bProgressBefore || (uAhead & ~m_prguAhead[i]) != 0;
        m_prguAhead[i] |= uAhead;
        m_prguOffered[i] = step.uComplete;
        if (uAhead != step.uAhead)
        {
            step.uAhead = uAhead;
            schedule.cSteps = static_cast<int16_t>(SearchRun(prgOrder, schedule, cRest, i + 1, bProgress, k + 1));
            return;
        }
    }
}

CFeedbackRuns::RunSchedule* CFeedbackRuns::FindSchedule(int iFirst, int iLast)
{
    for (int i = 0; i < m_cSchedules; ++i)
        if (m_rgSchedules[i].iFirst == iFirst && m_rgSchedules[i].iLast == iLast)
            return &m_rgSchedules[i];
    return nullptr;
}

CFeedbackRuns::RunSchedule& CFeedbackRuns::AddSchedule(int iFirst, int iLast)
{
    const int cRoom = (iLast - iFirst + 1) * kcStepsPerModule;
    if (m_cSchedules == kcSchedules || m_cStepsTaken + cRoom > kcMaxChainModules * kcStepsPerModule)
    {
        m_cSchedules = 0;
        m_cStepsTaken = 0;
    }
    RunSchedule& schedule = m_rgSchedules[m_cSchedules++];
    schedule = {static_cast<int16_t>(iFirst), static_cast<int16_t>(iLast), static_cast<int16_t>(m_cStepsTaken), -1};
    m_cStepsTaken += cRoom;
    return schedule;
}

// The inputs (bit i for input i, of those in uAll) of the module at the
// position in the run iFirst .. iLast whose samples for the rest of the run
// are all there: sources outside the run are not written while it runs, and a
// source in it counts once it has computed its rest or written that output
// ahead.
uint32_t CFeedbackRuns::CompleteInputs(int iPosition, int iFirst, int iLast, uint32_t uAll) const
{
    uint32_t uIncomplete = 0;
    const RunPlan& plan = m_prgPlans[iPosition];
    const RunInput* pEnd = m_vRunInputs.data() + plan.iFirstInput + plan.cInputs;
    for (const RunInput* p = m_vRunInputs.data() + plan.iFirstInput; p != pEnd; ++p)
        if (p->iSource >= iFirst && p->iSource <= iLast && !m_prgbComputed[p->iSource] &&
            (p->iOutput == kcNoRunOutput || (m_prguAhead[p->iSource] >> p->iOutput & 1u) == 0))
            uIncomplete |= 1u << p->iInput;
    return uAll & ~uIncomplete;
}
