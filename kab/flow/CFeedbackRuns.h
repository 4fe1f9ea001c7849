#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kab/flow/ChainOrder.h"

// Runs the samples after the first of a chain's feedback runs (modules on a
// loop that follow each other in the order): computes modules in a row, or
// has them write ahead, wherever their sources in the run allow, and ticks
// the rest sample by sample. Holds what the runs need of the ordered modules
// (their plans) and the steps each run's search found (its schedule), which
// later sub-blocks replay.
class CFeedbackRuns
{
public:
    // What the runs by block need of the ordered modules, found once their
    // inputs are bound: by order position of a module on a loop (the others'
    // is never read), whether it may compute in a row (TicksByBlock, at most
    // 32 inputs and outputs), and then its inputs fed from an ordered module
    // of the chain, cInputs of m_vRunInputs from iFirstInput. Small, as a
    // plan is written after every program change into lines no block touches
    // in between.
    struct RunInput
    {
        uint8_t iInput;
        // The source's order position.
        uint8_t iSource;
        // The source output, kcNoRunOutput for one past 32.
        uint8_t iOutput;
    };
    static constexpr uint8_t kcNoRunOutput = 0xff;
    struct RunPlan
    {
        uint16_t iFirstInput;
        uint8_t cInputs;
        bool bByBlock;
    };

    CFeedbackRuns();

    // Room for the inputs of a module added to the chain.
    void AddInputs(int cInputs);
    // The plans no longer hold: the order was rebuilt, or a module resolves
    // its inputs again and may bind other sources.
    void Forget() { m_bPlanned = false; }
    bool IsPlanned() const { return m_bPlanned; }
    // Finds the plans of the ordered modules, once their inputs are bound.
    void Plan(const OrderEntry* prgOrder, int cOrder);
    // The cRest samples after the first of the run iFirst .. iLast.
    void TickRest(const OrderEntry* prgOrder, int iFirst, int iLast, int cRest);
    const RunPlan& GetPlan(int iPosition) const { return m_prgPlans[iPosition]; }
    const RunInput* GetRunInputs(const RunPlan& plan) const { return m_vRunInputs.data() + plan.iFirstInput; }

private:
    struct RunSchedule;

    // The search for the order in which the modules of the schedule's run
    // compute in a row or write ahead, from position iFrom of a pass that has
    // (bProgress) or has not yet let a module go; the steps from cSteps on are
    // written to the schedule. The number of steps the schedule then holds,
    // -1 when they did not fit.
    int SearchRun(const OrderEntry* prgOrder, const RunSchedule& schedule, int cRest, int iFrom, bool bProgress,
                  int cSteps);
    // The run's steps as its schedule holds them, until a module writes
    // ahead other outputs than it did when they were found: from there on,
    // the search.
    void ReplayRun(const OrderEntry* prgOrder, RunSchedule& schedule, int cRest);
    // The schedule of the run iFirst .. iLast, or null; a new one, with room
    // for its steps.
    RunSchedule* FindSchedule(int iFirst, int iLast);
    RunSchedule& AddSchedule(int iFirst, int iLast);
    uint32_t CompleteInputs(int iPosition, int iFirst, int iLast, uint32_t uAll) const;

    bool m_bPlanned = false;
    RunPlan m_prgPlans[kcMaxChainModules];
    // Sized for every input as modules are added.
    std::vector<RunInput> m_vRunInputs;
    // Work space of a run by block, by order position: whether the module has
    // computed the run, the outputs it wrote ahead, and the complete inputs
    // it was last offered to write ahead from.
    bool m_prgbComputed[kcMaxChainModules];
    uint32_t m_prguAhead[kcMaxChainModules];
    uint32_t m_prguOffered[kcMaxChainModules];
    // The positions left to tick sample by sample, in the run's order.
    int32_t m_prgiTicked[kcMaxChainModules];
    // The search of a run by block finds each sub-block the same steps as
    // long as the modules write ahead the same outputs: the run keeps them,
    // and later sub-blocks take them again (ReplayRun) while the outputs
    // written ahead stay those found. A step is a module that computes its
    // rest in a row, or one that writes ahead from the inputs that are
    // complete, with the outputs it then wrote and whether its pass had let a
    // module go before it, which a search that takes over from that step
    // needs.
    struct RunStep
    {
        int32_t iPosition;
        bool bTickBlock;
        bool bProgressBefore;
        uint32_t uComplete;
        uint32_t uAhead;
    };
    static constexpr int kcStepsPerModule = 4;
    // The schedules of the runs since the runs were last planned, a few, each
    // with its run's first and last positions, and its steps: m_prgSteps from
    // iFirstStep, where up to (iLast - iFirst + 1) * kcStepsPerModule fit,
    // cSteps of them (-1 for none). The rooms follow each other from the
    // start of m_prgSteps, so that the steps written after a program change
    // fall in the lines that the runs before it replayed; when the schedules
    // or the room run out, they all start again.
    struct RunSchedule
    {
        int16_t iFirst;
        int16_t iLast;
        int16_t iFirstStep;
        int16_t cSteps;
    };
    static constexpr int kcSchedules = 8;
    RunSchedule m_rgSchedules[kcSchedules];
    int32_t m_cSchedules = 0;
    int32_t m_cStepsTaken = 0;
    RunStep m_prgSteps[kcMaxChainModules * kcStepsPerModule];
};
