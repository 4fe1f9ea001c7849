// Real-time behaviour of the whole plug-in through the core's block processing
// (as a host calls it, under the callback lock), stereo 48 kHz, each figure a
// ratio against a peer measured in the same run:
// - BM_ProgramChangeBlocks: the busy setting in blocks of 64 frames, its time
//   and feedback knobs moving every block; after 5 s, when the delay lines have
//   been written through, 20 s with a program change every second between
//   busy programs, from the host between two blocks (argument 0) or by MIDI at
//   the start of a block (argument 1). "change_per_away" is the worst block
//   that does a change's work against the worst block away from the changes
//   (the blocks where the pitch tracker analyses). Every iteration runs the
//   same script on a new core, and each block counts with the least time it
//   took, which leaves out what a shared machine adds. The first change finds
//   what it touches as the construction and 5 s of playing left it, the later
//   ones as the change a second before did: "first_change_us" and
//   "later_change_worst_us" report them apart ("later_per_away" the later
//   ones against the worst block away).
// - BM_ProgramChangeFromThread: the script of BM_ProgramChangeBlocks with a
//   host listening, the audio thread playing 64-frame blocks back to back; a
//   change once a second, made between two blocks on the audio thread or by a
//   second thread while the audio thread plays on, both in every iteration,
//   one after the other. Each change counts with its worst block (the least
//   over the iterations);
//   "thread_worst_us" and "between_worst_us" are the worst changes, after the
//   first, of the two ways, "thread_per_between" their ratio, and
//   "away_median_us" the median block away from changes with the thread.
// - BM_PrepareAndFirstBlock: preparing a new core and its first block of 256
//   (or 64) frames against a steady block of the same core once its delay
//   lines have been written through ("first_per_steady"), each the least over
//   the iterations; "early_worst_us" is the worst block in between, while the
//   lines are first written. "prepare_faults" and "first_faults" count the
//   page faults of the two in the least iteration: on some virtual machines
//   each first touch of a page costs tens of microseconds or more.
// - BM_EffectAgainstSoundTouch: the first factory program (argument 0) or the
//   busy setting (1) in blocks of 64, 256 or 1024 frames; each block goes
//   through the core and then through three stereo SoundTouch shifts, one
//   after the other, so both see the same machine, and each counts with its
//   least second of audio. "per_soundtouch" is the effect's time over
//   SoundTouch's.
#include "CoreSetup.h"
#include "SoundTouchPeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
using EffectSetup::kcInput;
using EffectSetup::kfRate;
using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Host blocks over the effect benchmarks' input, in place in one buffer.
class CBlockSource
{
public:
    explicit CBlockSource(int cBlock) : m_Buffer(2, cBlock), m_cBlock(cBlock)
    {
        m_vLeft = EffectSetup::Input(0);
        m_vRight = EffectSetup::Input(1);
    }
    juce::AudioBuffer<float>& Next()
    {
        m_Buffer.copyFrom(0, 0, m_vLeft.data() + m_iPosition, m_cBlock);
        m_Buffer.copyFrom(1, 0, m_vRight.data() + m_iPosition, m_cBlock);
        m_iPosition = (m_iPosition + m_cBlock) % (kcInput - m_cBlock);
        return m_Buffer;
    }
    int Position() const { return m_iPosition; }

private:
    juce::AudioBuffer<float> m_Buffer;
    int m_cBlock;
    std::vector<float> m_vLeft;
    std::vector<float> m_vRight;
    int m_iPosition = 0;
};

// ---- Program changes during playback ----

const int kcChangeBlock = 64;
const int kcBlocksPerSecond = static_cast<int>(kfRate) / kcChangeBlock;
// Long enough for every delay line to be written through once.
const int kcWarmUpSeconds = 5;
const int kcChangeSeconds = 20;
const int kcBusyPrograms = 4;

// Four busy programs in the first slots: the busy setting with its lines'
// modes turned and their times stretched, so that every change rewires lines.
void StoreBusyPrograms(CQELCore& core)
{
    core.NewProgram();
    CoreSetup::MakeBusy(core);
    const int krgModes[kcBusyPrograms][kcLines] = {{dm_diatonic, dm_recursive, dm_diatonic},
                                                   {dm_recursive, dm_diatonic, dm_chromatic},
                                                   {dm_chromatic, dm_diatonic, dm_recursive},
                                                   {dm_diatonic, dm_chromatic, dm_diatonic}};
    for (int iProgram = 0; iProgram < kcBusyPrograms; ++iProgram)
    {
        for (int iLine = 0; iLine < kcLines; ++iLine)
        {
            core.getParameters()[LineParameterIndex(iLine, lp_mode)]->setValue(krgModes[iProgram][iLine] / 2.0f);
            core.setParameterDisplayValue(LineParameterIndex(iLine, lp_time),
                                          300.0f + 150.0f * static_cast<float>(iProgram + iLine));
        }
        core.StoreProgramTo(iProgram);
    }
}

// A core of its own random sequence, the busy programs stored and the first
// selected; null when the core could not be built.
std::unique_ptr<CQELCore> MakeBusyCore()
{
    std::srand(1);
    std::unique_ptr<CQELCore> pCore = CoreSetup::MakeCore();
    if (pCore != nullptr)
    {
        StoreBusyPrograms(*pCore);
        pCore->setCurrentProgram(0);
    }
    return pCore;
}

// One block of the script, timed in microseconds with the automation before
// it: the knobs turn slowly, as a hand or automation turns them, and the host
// hands their values over on the audio thread.
double PlayAutomatedBlock(CQELCore& core, int iBlock, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::AudioProcessorParameter* pTime = core.getParameters()[LineParameterIndex(0, lp_time)];
    juce::AudioProcessorParameter* pFeedback = core.getParameters()[LineParameterIndex(1, lp_feedback)];
    const float fPhase = static_cast<float>(iBlock) / static_cast<float>(kcBlocksPerSecond);
    const Clock::time_point start = Clock::now();
    pTime->setValue(0.5f + 0.3f * std::sin(fPhase));
    pFeedback->setValue(0.5f + 0.2f * std::sin(1.3f * fPhase));
    CoreSetup::ProcessBlock(core, buffer, midi);
    return Microseconds(start, Clock::now());
}

bool IsChangeBlock(int iBlock)
{
    // Half a second into every second after the warm-up.
    return iBlock >= kcWarmUpSeconds * kcBlocksPerSecond && iBlock % kcBlocksPerSecond == kcBlocksPerSecond / 2;
}

void BM_ProgramChangeBlocks(benchmark::State& state)
{
    const bool bByMidi = state.range(0) != 0;
    const int cBlocks = (kcWarmUpSeconds + kcChangeSeconds) * kcBlocksPerSecond;
    std::vector<double> vLeast(static_cast<size_t>(cBlocks), std::numeric_limits<double>::infinity());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CQELCore> pCore = MakeBusyCore();
        if (pCore == nullptr)
        {
            state.SkipWithError("the core could not be built");
            return;
        }
        CQELCore& core = *pCore;
        CoreSetup::CPlayHead playHead(false);
        core.setPlayHead(&playHead);
        core.prepareToPlay(kfRate, kcChangeBlock);
        CBlockSource source(kcChangeBlock);
        juce::MidiBuffer midi;
        int iProgram = 0;
        state.ResumeTiming();
        for (int iBlock = 0; iBlock < cBlocks; ++iBlock)
        {
            juce::AudioBuffer<float>& buffer = source.Next();
            midi.clear();
            if (IsChangeBlock(iBlock))
            {
                iProgram = (iProgram + 1) % kcBusyPrograms;
                if (bByMidi)
                    midi.addEvent(juce::MidiMessage::programChange(1, iProgram), 0);
                else
                    core.setCurrentProgram(iProgram);
            }
            const double dTime = PlayAutomatedBlock(core, iBlock, buffer, midi);
            vLeast[static_cast<size_t>(iBlock)] = std::min(vLeast[static_cast<size_t>(iBlock)], dTime);
        }
        state.PauseTiming();
        pCore.reset();
        state.ResumeTiming();
    }
    // A change's work lands in its block; the next block is counted with it.
    // Away from the changes: after the warm-up, and more than a few blocks
    // from any change.
    double dChange = 0.0;
    double dFirstChange = 0.0;
    double dLaterChange = 0.0;
    double dAway = 0.0;
    std::vector<double> vAway;
    const int iFirstChange = kcWarmUpSeconds * kcBlocksPerSecond + kcBlocksPerSecond / 2;
    for (int iBlock = kcWarmUpSeconds * kcBlocksPerSecond; iBlock < cBlocks; ++iBlock)
    {
        const int iSinceChange = (iBlock - kcBlocksPerSecond / 2) % kcBlocksPerSecond;
        const double dTime = vLeast[static_cast<size_t>(iBlock)];
        if (iSinceChange <= 1)
        {
            dChange = std::max(dChange, dTime);
            double& dPart = iBlock - iFirstChange <= 1 ? dFirstChange : dLaterChange;
            dPart = std::max(dPart, dTime);
        }
        else if (iSinceChange > 4 && iSinceChange < kcBlocksPerSecond - 4)
        {
            dAway = std::max(dAway, dTime);
            vAway.push_back(dTime);
        }
    }
    std::nth_element(vAway.begin(), vAway.begin() + static_cast<long>(vAway.size() / 2), vAway.end());
    state.counters["change_worst_us"] = dChange;
    state.counters["away_worst_us"] = dAway;
    state.counters["away_median_us"] = vAway[vAway.size() / 2];
    state.counters["change_per_away"] = dChange / dAway;
    state.counters["first_change_us"] = dFirstChange;
    state.counters["later_change_worst_us"] = dLaterChange;
    state.counters["later_per_away"] = dLaterChange / dAway;
}
BENCHMARK(BM_ProgramChangeBlocks)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Program changes from the host's own thread ----

// The host as its wrapper hears the plug-in: each parameter's value is
// recorded, as a host writes automation or shows a value.
class CRecordingHost : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int iIndex, float fValue) override
    {
        m_rgfValues[static_cast<size_t>(iIndex) % m_rgfValues.size()] = fValue;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    std::array<float, kcParameters> m_rgfValues{};
};

// A thread standing for the host's interface thread: it changes to the
// program it is handed, and tells when the change has begun and when it has
// returned.
class CProgramChanger
{
public:
    enum class State
    {
        idle,
        requested,
        running,
        done
    };

    explicit CProgramChanger(CQELCore& core) : m_Core(core), m_Thread([this] { Run(); }) {}
    ~CProgramChanger()
    {
        m_bStop.store(true);
        m_Thread.join();
    }
    void Request(int iProgram)
    {
        m_iProgram.store(iProgram);
        m_State.store(State::requested);
    }
    State GetState() const { return m_State.load(); }

private:
    void Run()
    {
        while (!m_bStop.load())
        {
            if (m_State.load() != State::requested)
            {
                std::this_thread::yield();
                continue;
            }
            m_State.store(State::running);
            m_Core.setCurrentProgram(m_iProgram.load());
            m_State.store(State::done);
        }
    }

    CQELCore& m_Core;
    std::atomic<int> m_iProgram{0};
    std::atomic<State> m_State{State::idle};
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

// Each change's worst block, as one script played with changes between blocks
// (bFromThread false) or from the changer thread (true). A change between
// blocks counts its block and the next; one from the thread counts every
// block that starts while the change runs, and the next two, the first of
// which may apply what the change committed last.
void PlayChangesFromThread(bool bFromThread, std::vector<double>& vChangeWorst, std::vector<double>& vAway)
{
    std::unique_ptr<CQELCore> pCore = MakeBusyCore();
    if (pCore == nullptr)
        return;
    CQELCore& core = *pCore;
    CRecordingHost host;
    core.addListener(&host);
    CoreSetup::CPlayHead playHead(false);
    core.setPlayHead(&playHead);
    core.prepareToPlay(kfRate, kcChangeBlock);
    CBlockSource source(kcChangeBlock);
    juce::MidiBuffer midi;
    std::unique_ptr<CProgramChanger> pChanger;
    if (bFromThread)
        pChanger = std::make_unique<CProgramChanger>(core);
    const int cBlocks = (kcWarmUpSeconds + kcChangeSeconds) * kcBlocksPerSecond;
    int iProgram = 0;
    int iChange = -1;
    // Blocks still to count for the current change once it has returned.
    int cAfter = 0;
    for (int iBlock = 0; iBlock < cBlocks; ++iBlock)
    {
        juce::AudioBuffer<float>& buffer = source.Next();
        if (IsChangeBlock(iBlock))
        {
            iProgram = (iProgram + 1) % kcBusyPrograms;
            ++iChange;
            if (bFromThread)
            {
                cAfter = 3;
                pChanger->Request(iProgram);
            }
            else
            {
                cAfter = 2;
                core.setCurrentProgram(iProgram);
            }
        }
        bool bCounted = cAfter > 0;
        if (bFromThread)
        {
            const CProgramChanger::State changeState = pChanger->GetState();
            bCounted = bCounted && changeState != CProgramChanger::State::requested;
            if (bCounted && changeState == CProgramChanger::State::done)
                --cAfter;
        }
        else if (bCounted)
            --cAfter;
        const double dTime = PlayAutomatedBlock(core, iBlock, buffer, midi);
        const int iSinceChange = (iBlock - kcBlocksPerSecond / 2) % kcBlocksPerSecond;
        if (bCounted)
            vChangeWorst[static_cast<size_t>(iChange)] = std::max(vChangeWorst[static_cast<size_t>(iChange)], dTime);
        else if (iBlock >= kcWarmUpSeconds * kcBlocksPerSecond && iSinceChange > 40
                 && iSinceChange < kcBlocksPerSecond - 4)
            vAway.push_back(dTime);
    }
    while (bFromThread && pChanger->GetState() != CProgramChanger::State::done)
        std::this_thread::yield();
    pChanger.reset();
    core.removeListener(&host);
}

void BM_ProgramChangeFromThread(benchmark::State& state)
{
    const size_t cChanges = static_cast<size_t>(kcChangeSeconds);
    std::vector<double> vThreadLeast(cChanges, std::numeric_limits<double>::infinity());
    std::vector<double> vBetweenLeast(cChanges, std::numeric_limits<double>::infinity());
    double dAwayLeast = std::numeric_limits<double>::infinity();
    for (auto _ : state)
    {
        for (const bool bFromThread : {false, true})
        {
            std::vector<double> vWorst(cChanges, 0.0);
            std::vector<double> vAway;
            PlayChangesFromThread(bFromThread, vWorst, vAway);
            std::vector<double>& vLeast = bFromThread ? vThreadLeast : vBetweenLeast;
            for (size_t i = 0; i < cChanges; ++i)
                vLeast[i] = std::min(vLeast[i], vWorst[i]);
            if (bFromThread && !vAway.empty())
            {
                std::nth_element(vAway.begin(), vAway.begin() + static_cast<long>(vAway.size() / 2), vAway.end());
                dAwayLeast = std::min(dAwayLeast, vAway[vAway.size() / 2]);
            }
        }
    }
    const double dThread = *std::max_element(vThreadLeast.begin() + 1, vThreadLeast.end());
    const double dBetween = *std::max_element(vBetweenLeast.begin() + 1, vBetweenLeast.end());
    state.counters["thread_worst_us"] = dThread;
    state.counters["between_worst_us"] = dBetween;
    state.counters["thread_per_between"] = dThread / dBetween;
    state.counters["away_median_us"] = dAwayLeast;
}
BENCHMARK(BM_ProgramChangeFromThread)->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- Preparing and the first block ----

const int kcSteadyBlocks = 400;

// The process's page faults so far, major and minor.
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_PrepareAndFirstBlock(benchmark::State& state)
{
    const int cBlock = static_cast<int>(state.range(0));
    double dFirst = std::numeric_limits<double>::infinity();
    double dPrepare = 0.0;
    double dSteady = std::numeric_limits<double>::infinity();
    double dEarlyWorst = std::numeric_limits<double>::infinity();
    long cPrepareFaults = 0;
    long cFirstFaults = 0;
    std::vector<double> vSteady(kcSteadyBlocks);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CQELCore> pCore = CoreSetup::MakeCore();
        if (pCore == nullptr)
        {
            state.SkipWithError("the core could not be built");
            return;
        }
        CQELCore& core = *pCore;
        CoreSetup::CPlayHead playHead(false);
        core.setPlayHead(&playHead);
        CBlockSource source(cBlock);
        juce::MidiBuffer midi;
        state.ResumeTiming();
        const long cStartFaults = PageFaults();
        const Clock::time_point start = Clock::now();
        core.prepareToPlay(kfRate, cBlock);
        const Clock::time_point prepared = Clock::now();
        const long cPreparedFaults = PageFaults();
        CoreSetup::ProcessBlock(core, source.Next(), midi);
        const Clock::time_point end = Clock::now();
        const long cEndFaults = PageFaults();
        if (Microseconds(start, end) < dFirst)
        {
            dFirst = Microseconds(start, end);
            dPrepare = Microseconds(start, prepared);
            cPrepareFaults = cPreparedFaults - cStartFaults;
            cFirstFaults = cEndFaults - cPreparedFaults;
        }
        // The lines are first written during the warm-up; steady blocks follow.
        double dWorst = 0.0;
        for (int iBlock = 0; iBlock < kcWarmUpSeconds * static_cast<int>(kfRate) / cBlock; ++iBlock)
        {
            juce::AudioBuffer<float>& buffer = source.Next();
            const Clock::time_point blockStart = Clock::now();
            CoreSetup::ProcessBlock(core, buffer, midi);
            dWorst = std::max(dWorst, Microseconds(blockStart, Clock::now()));
        }
        dEarlyWorst = std::min(dEarlyWorst, dWorst);
        for (double& dTime : vSteady)
        {
            juce::AudioBuffer<float>& buffer = source.Next();
            const Clock::time_point blockStart = Clock::now();
            CoreSetup::ProcessBlock(core, buffer, midi);
            dTime = Microseconds(blockStart, Clock::now());
        }
        std::nth_element(vSteady.begin(), vSteady.begin() + kcSteadyBlocks / 2, vSteady.end());
        dSteady = std::min(dSteady, vSteady[kcSteadyBlocks / 2]);
        state.PauseTiming();
        pCore.reset();
        state.ResumeTiming();
    }
    state.counters["first_us"] = dFirst;
    state.counters["prepare_us"] = dPrepare;
    state.counters["steady_us"] = dSteady;
    state.counters["first_per_steady"] = dFirst / dSteady;
    state.counters["early_worst_us"] = dEarlyWorst;
    state.counters["prepare_faults"] = static_cast<double>(cPrepareFaults);
    state.counters["first_faults"] = static_cast<double>(cFirstFaults);
}
BENCHMARK(BM_PrepareAndFirstBlock)->Arg(256)->Arg(64)->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- The effect beside SoundTouch ----

void BM_EffectAgainstSoundTouch(benchmark::State& state)
{
    const bool bBusy = state.range(0) != 0;
    const int cBlock = static_cast<int>(state.range(1));
    std::unique_ptr<CQELCore> pCore = CoreSetup::MakeCore();
    if (pCore == nullptr)
    {
        state.SkipWithError("the core could not be built");
        return;
    }
    CQELCore& core = *pCore;
    if (bBusy)
    {
        core.NewProgram();
        CoreSetup::MakeBusy(core);
    }
    CoreSetup::CPlayHead playHead(false);
    core.setPlayHead(&playHead);
    core.prepareToPlay(kfRate, cBlock);
    CBlockSource source(cBlock);
    juce::MidiBuffer midi;
    CSoundTouchPeer peer(cBlock);
    const std::vector<float> vInterleaved = CSoundTouchPeer::InterleavedInput();
    // Past the time when the lines are first written through.
    const int cBlocksPerSecond = static_cast<int>(kfRate) / cBlock;
    for (int iBlock = 0; iBlock < kcWarmUpSeconds * cBlocksPerSecond; ++iBlock)
    {
        const int iPosition = source.Position();
        CoreSetup::ProcessBlock(core, source.Next(), midi);
        peer.Process(vInterleaved.data() + 2 * iPosition, cBlock);
    }
    // Each iteration is a second of audio, every block through the effect and
    // then through the peer; each counts with its least second.
    double dEffect = std::numeric_limits<double>::infinity();
    double dPeer = std::numeric_limits<double>::infinity();
    for (auto _ : state)
    {
        double dEffectSecond = 0.0;
        double dPeerSecond = 0.0;
        for (int iBlock = 0; iBlock < cBlocksPerSecond; ++iBlock)
        {
            const int iPosition = source.Position();
            juce::AudioBuffer<float>& buffer = source.Next();
            const Clock::time_point start = Clock::now();
            CoreSetup::ProcessBlock(core, buffer, midi);
            const Clock::time_point middle = Clock::now();
            peer.Process(vInterleaved.data() + 2 * iPosition, cBlock);
            const Clock::time_point end = Clock::now();
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
            benchmark::DoNotOptimize(peer.GetOutput());
            dEffectSecond += Microseconds(start, middle);
            dPeerSecond += Microseconds(middle, end);
        }
        dEffect = std::min(dEffect, dEffectSecond);
        dPeer = std::min(dPeer, dPeerSecond);
    }
    const double cFrames = static_cast<double>(cBlocksPerSecond) * cBlock;
    state.counters["effect_ns_per_frame"] = 1000.0 * dEffect / cFrames;
    state.counters["soundtouch_ns_per_frame"] = 1000.0 * dPeer / cFrames;
    state.counters["per_soundtouch"] = dEffect / dPeer;
}
BENCHMARK(BM_EffectAgainstSoundTouch)
    ->ArgNames({"busy", "block"})
    ->ArgsProduct({{0, 1}, {64, 256, 1024}})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
}
