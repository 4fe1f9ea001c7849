#pragma once

#include <cstdint>

#include "kab/module/CInputManager.h"
#include "kab/module/COutputManager.h"

class CAudioStream;
class CChain;
class CResults;
class IResultsFinishedCallback;
struct CEvent;

// Why CModule::ActivityChanged is called.
enum ActivityReason
{
    ar_marked = 0,
    ar_unmarked = 1,
    ar_chainEnabled = 2,
    ar_chainDisabled = 3
};

// Base class of every DSP module: fixed inputs and outputs, a place in one
// chain under a key, and the per-sub-block life the stream drives (bind,
// prepare, process or tick).
class CModule
{
public:
    CModule();
    virtual ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    // Subclasses bind their cursors and create their own objects here.
    virtual bool Init();
    // Once per engine pass, for modules that set m_bWantsBlockStart.
    virtual bool BlockStart();
    // Once per sub-block after the inputs are bound: sets the output flags and
    // chooses the kernel; false makes the module inactive for the sub-block.
    virtual bool Prepare();
    virtual void Process(int cCount);
    // One sample, inside a feedback run.
    virtual void Tick();
    virtual void SetSampleRate(float fRate);
    virtual bool HandleEvent(const CEvent& event);
    virtual void ActivityChanged(int iReason);
    virtual void Message(void* pData);
    // Feedback runs by block (CChain::Run). True when the module's ticks touch
    // nothing but its own state and its ports, so that its samples of a run
    // may be computed in a row once its sources in the run hold theirs. The
    // chain asks when its modules bind their inputs again, not every
    // sub-block: the answer may not change with the module's state.
    virtual bool TicksByBlock() const;
    // cCount ticks in a row: the samples of cCount calls of Tick.
    virtual void TickBlock(int cCount);
    // Inside a feedback run, before the module's next cCount ticks: writes
    // the outputs of those ticks that depend on no input but the ones flagged
    // in uCompleteInputs (bit i: input i holds every sample those ticks read),
    // leaving what Tick and TickBlock then compute unchanged. Returns the
    // outputs that hold their samples (bit i for output i); by default none.
    virtual uint32_t WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs);

    bool Create(CAudioStream* pStream, CChain* pChain, int iChain, int iKey);
    // The input's port alone: a chain's module connects through CChain::Connect,
    // which keeps what the chain derives from its ports in step.
    bool Connect(int iInput, int iSourceChain, int iSourceKey, int iSourceOutput);
    bool GetConnection(int iInput, int* piChain, int* piKey, int* piOutput) const;
    void InvalidateInputs();
    // True when the next preparation resolves the inputs' sources again.
    bool InputsUnresolved() const { return m_InputPorts.IsUnresolved(); }

    // Every ordered module of an enabled chain binds and prepares before
    // every sub-block (a module of a disabled chain stays as it is): defined
    // here, so the chain's pass holds them inline. uFlagsVersion counts the
    // changes of the stream's output flags (CAudioStream::RunChains): a module
    // whose preparation depends on nothing else that may change (a stable
    // preparation) and that prepared at the version that stands, with its
    // inputs resolved and no event since, would prepare again as it did, so
    // it keeps that preparation and only points its cursors again.
    bool PrepareBlock(uint64_t& uFlagsVersion) { return KeepOrPrepare<false>(uFlagsVersion); }
    // As PrepareBlock, beginning the outputs' sub-block first (CChain::PrepareAll).
    bool PrepareBlockFeedback(uint64_t& uFlagsVersion) { return KeepOrPrepare<true>(uFlagsVersion); }
    // A module of a chain that its voice's end disabled during a feedback
    // pass begins its sub-block all the same, unprepared.
    bool BeginBlockUnprepared(uint64_t& uFlagsVersion)
    {
        m_OutputPorts.BeginBlock();
        if (m_OutputPorts.NoteFlags())
            ++uFlagsVersion;
        return true;
    }
    // An event for the module, which may change what it prepares.
    bool TakeEvent(const CEvent& event)
    {
        PrepareAgain();
        return HandleEvent(event);
    }
    void ZeroProcess(int cCount);
    void RebindFeedbackInputs();

    float* GetOutputBuffer(int iOutput) const;
    const OutputPort& GetOutputPort(int iOutput) const;
    const InputPort& GetInputPort(int iInput) const { return m_InputPorts.GetPort(iInput); }
    // Silences the outputs, of which only the first cWritten samples can
    // hold anything but zeros.
    void ClearOutputs(int cWritten);

    bool SetResultsCallback(IResultsFinishedCallback* pCallback);
    bool GetResults(int cCount, float* pValues, bool bForce, bool* pbAlreadyRead);

    // Marking: a module is marked when it feeds a mapped host output or an
    // always-run module; only marked modules are ordered and run. The stream
    // reaches the modules upstream of those (Reach flags a module and its
    // sources in their chains, CChain::Reach), then each chain marks its
    // modules by their flags: a module whose mark stays is left as it is, with
    // its inputs bound.
    void Reach();
    // The chain that a connection to chain iChain reads, or null: found
    // without the stream's lock when it is one of the module's own, pre or
    // post chain; else the caller holds that lock, as the stream's pass does
    // when it marks.
    CChain* FindSourceChain(int iChain) const;
    // The chain's marking (CChain::MarkReached), which holds the marks and
    // asks for its own rebuild: takes the mark, and tells the module's
    // ActivityChanged when it differs from the one the module last heard of.
    // Outputs are held exactly while the module is unmarked.
    void TakeMark(bool bMarked)
    {
        m_bMarked = bMarked;
        m_OutputPorts.Hold(!bMarked);
        UpdateActivity();
    }
    void UpdateActivity();
    bool IsMarked() const { return m_bMarked; }

    void SetZMode(bool bZMode) { m_bZMode = bZMode; }
    bool GetZMode() const { return m_bZMode; }
    void SetOrder(int iOrder) { m_iOrder = iOrder; }
    int GetOrder() const { return m_iOrder; }
    int GetInputCount() const { return m_cInputs; }
    int GetOutputCount() const { return m_cOutputs; }
    int GetChainId() const { return m_iChain; }
    // The module's position in its chain, set as the chain adds it.
    void SetChainIndex(int iIndex) { m_iChainIndex = iIndex; }
    int GetKey() const { return m_iKey; }
    bool GetVoiceControl() const { return m_bVoiceControl; }
    bool IsFinished() const { return m_bFinished; }
    bool WantsBlockStart() const { return m_bWantsBlockStart; }
    bool WantsSampleRate() const { return m_bWantsSampleRate; }
    bool IsAlwaysRun() const { return m_bAlwaysRun; }

private:
    static constexpr uint64_t kuUnprepared = ~uint64_t(0);

    // The one keep-or-prepare rule of both passes: a kept preparation only
    // points the cursors again, a new one binds the inputs (feedback inputs
    // by the module's zmode in a feedback pass) and prepares. A feedback pass
    // begins the outputs' sub-block, which moves their last-sample pointers.
    template <bool kbFeedback>
    bool KeepOrPrepare(uint64_t& uFlagsVersion)
    {
        if (KeepsPreparation(uFlagsVersion))
        {
            if constexpr (kbFeedback)
                m_OutputPorts.BeginBlockKeepingFlags();
            else
                m_OutputPorts.RestartCursors();
            m_InputPorts.RestartCursors();
            return true;
        }
        if constexpr (kbFeedback)
            m_OutputPorts.BeginBlock();
        else
            m_OutputPorts.ResetFlags();
        m_InputPorts.BindAll(kbFeedback && m_bZMode, m_iOrder, m_iChain);
        return NotePreparation(Prepare(), uFlagsVersion);
    }

    bool KeepsPreparation(uint64_t uFlagsVersion) const
    {
        return m_uPreparedVersion == uFlagsVersion && !m_InputPorts.IsUnresolved();
    }
    bool NotePreparation(bool bActive, uint64_t& uFlagsVersion)
    {
        if (m_OutputPorts.NoteFlags())
            ++uFlagsVersion;
        m_uPreparedVersion = m_bStablePreparation ? uFlagsVersion : kuUnprepared;
        return bActive;
    }

protected:
    // The next sub-block prepares the module in full, whatever it kept.
    void PrepareAgain() { m_uPreparedVersion = kuUnprepared; }

    // First, beside the virtual table: the chain's pass over its modules
    // before every sub-block reads of a module little more than these, so
    // they share its first cache lines. The place and zmode that an order
    // rebuild reads and writes of every ordered module are among them, so
    // that a rebuild touches no line of a module the pass does not.
    int32_t m_iOrder;
    bool m_bZMode;
    COutputManager m_OutputPorts;
    CInputManager m_InputPorts;
    // The flags version of the last stable preparation, else kuUnprepared.
    uint64_t m_uPreparedVersion = kuUnprepared;
    int32_t m_cInputs;
    int32_t m_cOutputs;
    int32_t m_cResults;
    CAudioStream* m_pStream;
    int32_t m_iChain;
    int32_t m_iKey;
    CResults* m_pResults;
    bool m_bMarked;
    bool m_bMarkNotified;
    bool m_bVoiceControl;
    bool m_bFinished;
    bool m_bWantsBlockStart;
    bool m_bWantsSampleRate;
    CChain* m_pChain;
    CChain* m_pPostChain;
    CChain* m_pPreChain;
    bool m_bAlwaysRun;
    // Set by a module whose Prepare reads nothing but its inputs' flags and
    // connections, its zmode, the sample rate and values that only its events
    // set, always returns true and leaves no state that a sub-block uses up.
    // A module may also set it in Prepare for the preparation just made, while
    // that stays what Prepare would make but for events: it calls
    // PrepareAgain when that ends otherwise.
    bool m_bStablePreparation = false;
    int32_t m_iChainIndex;
};
