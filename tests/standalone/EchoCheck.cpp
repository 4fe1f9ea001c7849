// Plays a tone burst into the standalone application's JACK inputs and
// records its outputs, as a JACK client of its own (so what it played and
// what came back share one frame count). The application plays the core's
// first factory program, read here from a core of the same build: each
// audible delay line must put an echo of the burst at its time (a
// transposed line's grains move it by up to a grain), at its transposed
// pitch, on the side its pan favours. Levels and pitches are
// compared, not samples: JACK's dummy driver may drop blocks.
//   standalone_echo_check <application's JACK client name>
#include "ParameterIndex.h"
#include "qel/plugin/CQELCore.h"

#include <jack/jack.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The signal's amplitude at one frequency (Goertzel).
double Level(const float* p, int iStart, int iEnd, double dFrequency, double dRate)
{
    const double dCoefficient = 2.0 * std::cos(2.0 * juce::MathConstants<double>::pi * dFrequency / dRate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = iStart; i < iEnd; ++i)
    {
        const double s0 = p[i] + dCoefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double dPower = s1 * s1 + s2 * s2 - dCoefficient * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, dPower)) / std::max(1, iEnd - iStart);
}

// The burst's frequency from its zero crossings.
double Frequency(const float* p, int iStart, int iEnd, double dRate)
{
    int iFirst = -1;
    int iLast = -1;
    int cCrossings = 0;
    for (int i = iStart + 1; i < iEnd; ++i)
        if (p[i - 1] < 0.0f && p[i] >= 0.0f)
        {
            if (iFirst < 0)
                iFirst = i;
            iLast = i;
            ++cCrossings;
        }
    return cCrossings > 1 ? dRate * (cCrossings - 1) / (iLast - iFirst) : 0.0;
}

bool g_bFailed = false;
void Check(bool bOk, const juce::String& strWhat)
{
    std::cout << (bOk ? "ok   " : "FAIL ") << strWhat << std::endl;
    g_bFailed = g_bFailed || !bOk;
}
} // namespace

namespace
{
constexpr double kdTone = 330.0;
constexpr double kdBurstStart = 0.4;
constexpr double kdBurstLength = 0.12;
constexpr double kdRecording = 2.5;

// Recordings during which JACK reported an xrun are made again, this many
// times at most: a dropped block moves the echoes later.
constexpr int kcRecordings = 5;
// Without a recording free of xruns, an echo may come this much later.
constexpr double kdLateWithXruns = 0.3;

// The JACK side: on request, plays the burst on one port and records two.
// The recording's frames are counted by the process callback alone.
struct Loop
{
    jack_port_t* pTone = nullptr;
    jack_port_t* rgpIn[2] = {};
    std::vector<float> vRecorded[3];
    std::atomic<bool> bStart{false};
    std::atomic<int> cCompleted{0};
    std::atomic<int> cXruns{0};
    int iFrame = -1; // -1: idle
    int cFrames = 0;
    int iBurstStart = 0;
    int iBurstEnd = 0;
    double dRate = 48000.0;
};

int Process(jack_nframes_t cFrames, void* pArgument)
{
    auto& loop = *static_cast<Loop*>(pArgument);
    auto* pTone = static_cast<float*>(jack_port_get_buffer(loop.pTone, cFrames));
    const float* rgpIn[2] = {static_cast<const float*>(jack_port_get_buffer(loop.rgpIn[0], cFrames)),
                             static_cast<const float*>(jack_port_get_buffer(loop.rgpIn[1], cFrames))};
    if (loop.bStart.exchange(false))
    {
        loop.iFrame = 0;
        loop.cXruns = 0;
    }
    for (jack_nframes_t i = 0; i < cFrames; ++i)
    {
        const int iFrame = loop.iFrame;
        const bool bRecording = iFrame >= 0 && iFrame < loop.cFrames;
        const bool bInBurst = iFrame >= loop.iBurstStart && iFrame < loop.iBurstEnd;
        pTone[i] = bInBurst ? 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * kdTone *
                                                                  iFrame / loop.dRate))
                            : 0.0f;
        if (!bRecording)
            continue;
        loop.vRecorded[0][static_cast<size_t>(iFrame)] = rgpIn[0][i];
        loop.vRecorded[1][static_cast<size_t>(iFrame)] = rgpIn[1][i];
        loop.vRecorded[2][static_cast<size_t>(iFrame)] = pTone[i];
        if (++loop.iFrame == loop.cFrames)
        {
            loop.iFrame = -1;
            ++loop.cCompleted;
        }
    }
    return 0;
}

int CountXrun(void* pArgument)
{
    ++static_cast<Loop*>(pArgument)->cXruns;
    return 0;
}

// One recording; false when JACK stopped calling back.
bool Record(Loop& loop)
{
    const int cBefore = loop.cCompleted.load();
    loop.bStart = true;
    const auto msDeadline = juce::Time::getMillisecondCounter() + 30000;
    while (loop.cCompleted.load() == cBefore)
    {
        if (juce::Time::getMillisecondCounter() > msDeadline)
            return false;
        juce::Thread::sleep(20);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: standalone_echo_check <application's JACK client name>" << std::endl;
        return 2;
    }
    const juce::String strApplication(argv[1]);
    jack_status_t status{};
    jack_client_t* pClient = jack_client_open("velto-echo-check", JackNoStartServer, &status);
    if (pClient == nullptr)
    {
        std::cerr << "no JACK server" << std::endl;
        return 2;
    }
    Loop loop;
    loop.dRate = jack_get_sample_rate(pClient);
    loop.cFrames = static_cast<int>(kdRecording * loop.dRate);
    loop.iBurstStart = static_cast<int>(kdBurstStart * loop.dRate);
    loop.iBurstEnd = loop.iBurstStart + static_cast<int>(kdBurstLength * loop.dRate);
    for (auto& channel : loop.vRecorded)
        channel.assign(static_cast<size_t>(loop.cFrames), 0.0f);
    loop.pTone = jack_port_register(pClient, "tone", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    loop.rgpIn[0] = jack_port_register(pClient, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    loop.rgpIn[1] = jack_port_register(pClient, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(pClient, &Process, &loop);
    jack_set_xrun_callback(pClient, &CountXrun, &loop);
    if (jack_activate(pClient) != 0)
    {
        std::cerr << "cannot activate the JACK client" << std::endl;
        return 2;
    }
    const std::string strIn = (strApplication + ":in_").toStdString();
    const std::string strOut = (strApplication + ":out_").toStdString();
    const bool bConnected = jack_connect(pClient, "velto-echo-check:tone", (strIn + "1").c_str()) == 0 &&
                            jack_connect(pClient, "velto-echo-check:tone", (strIn + "2").c_str()) == 0 &&
                            jack_connect(pClient, (strOut + "1").c_str(), "velto-echo-check:in_1") == 0 &&
                            jack_connect(pClient, (strOut + "2").c_str(), "velto-echo-check:in_2") == 0;
    bool bRecorded = false;
    bool bXruns = true;
    for (int i = 0; bConnected && bXruns && i < kcRecordings; ++i)
    {
        bRecorded = Record(loop);
        if (!bRecorded)
            break;
        bXruns = loop.cXruns.load() > 0;
        if (bXruns)
            std::cout << "JACK reported an xrun during the recording" << std::endl;
    }
    jack_deactivate(pClient);
    jack_client_close(pClient);
    if (!bConnected || !bRecorded)
    {
        std::cerr << (bConnected ? "JACK stopped calling back" : "cannot connect to the application's ports")
                  << std::endl;
        return 2;
    }
    const int cLateness = bXruns ? static_cast<int>(kdLateWithXruns * loop.dRate) : 0;
    if (bXruns)
        std::cout << "every recording had xruns: echoes may come up to " << kdLateWithXruns << " s late"
                  << std::endl;

    const double dRate = loop.dRate;
    const juce::ScopedJuceInitialiser_GUI juce;
    const float* pSource = loop.vRecorded[2].data();
    const int iBurstStart = loop.iBurstStart;
    const int iBurstEnd = loop.iBurstEnd;
    const double dTone = Frequency(pSource, iBurstStart, iBurstEnd, dRate);
    std::cout << "burst " << iBurstStart / dRate << " .. " << iBurstEnd / dRate << " s, " << dTone << " Hz"
              << std::endl;
    const int cSamples = loop.cFrames;
    const float* rgpOutputs[2] = {loop.vRecorded[0].data(), loop.vRecorded[1].data()};

    const double dDry = Level(rgpOutputs[0], iBurstStart, iBurstEnd, dTone, dRate) +
                        Level(rgpOutputs[1], iBurstStart, iBurstEnd, dTone, dRate);
    std::cout << "dry tone in the outputs " << dDry << std::endl;
    Check(dDry > 0.05, "the burst comes through the outputs");

    std::unique_ptr<juce::AudioProcessor> pCore(createPluginFilter());
    auto& core = dynamic_cast<CQELCore&>(*pCore);
    const int cMargin = static_cast<int>(0.02 * dRate);
    // A transposer's grains may start an echo this much before its time.
    const int cGrain = static_cast<int>(0.05 * dRate);
    const int iBurstLength = iBurstEnd - iBurstStart;
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        const float fVolume = core.GetParameterValue(LineParameterIndex(iLine, lp_volume));
        if (fVolume <= 0.0f)
            continue;
        const int iTime = LineParameterIndex(iLine, lp_time);
        const double dSeconds = core.getParameterDisplayValue(iTime) *
                                (core.getParameterUnitLabel(iTime).trim() == "ms" ? 0.001 : 1.0);
        // The transposition's values 0 to 24 stand for -12 to +12 semitones.
        const double dSemitones = core.getParameterDisplayValue(LineParameterIndex(iLine, lp_transpose)) - 12.0;
        const double dEcho = dTone * std::pow(2.0, dSemitones / 12.0);
        const int iChannel = core.GetParameterValue(LineParameterIndex(iLine, lp_pan)) < 0.5f ? 0 : 1;
        const float* pOut = rgpOutputs[iChannel];
        // A transposer's grains place the echo up to a grain early or late,
        // at random; dropped blocks only ever delay it. The echo is looked
        // for in that stretch, 5 ms at a time.
        const int cGrainShift = std::abs(dSemitones) >= 0.5 ? cGrain : 0;
        const int iDue = iBurstStart + static_cast<int>(dSeconds * dRate);
        int iEchoStart = iDue;
        const int iStep = static_cast<int>(0.005 * dRate);
        double dBest = -1.0;
        for (int iLate = -cGrainShift; iLate <= cLateness + cGrainShift; iLate += iStep)
        {
            const int iStart = iDue + iLate;
            if (iStart + iBurstLength > cSamples)
                break;
            const double d = Level(rgpOutputs[iChannel], iStart + cMargin, iStart + iBurstLength - cMargin, dEcho, dRate);
            if (d > dBest)
            {
                dBest = d;
                iEchoStart = iStart;
            }
        }
        const juce::String strLine = "line " + juce::String(iLine + 1) + " (" + juce::String(dSeconds, 3) + " s, " +
                                     juce::String(dSemitones, 1) + " semitones, output " +
                                     juce::String(iChannel + 1) + "): ";
        if (iEchoStart + iBurstLength > cSamples)
        {
            Check(false, strLine + "the recording is too short for its echo");
            continue;
        }
        // Before its time (but for a grain) the line is quiet at the echo's
        // pitch; from its time on the transposed tone stands well above the
        // input's own pitch (a transposer may smear the burst's end, so the
        // end is not checked). The quiet stretch ends a grain before the echo
        // found, and never later than a grain before the time the program
        // sets: grains spread an echo, so the loudest stretch may lie late in
        // the search while the echo began up to a grain early.
        const double dDryLevel = Level(pOut, iBurstStart + cMargin, iBurstEnd - cMargin, dTone, dRate);
        const int iQuietEnd = std::min(iEchoStart, iDue) - cGrain;
        const double dBefore = Level(pOut, iQuietEnd - iBurstLength, iQuietEnd, dEcho, dRate);
        const double dAtEcho = Level(pOut, iEchoStart + cMargin, iEchoStart + iBurstLength - cMargin, dEcho, dRate);
        const double dAtTone = Level(pOut, iEchoStart + cMargin, iEchoStart + iBurstLength - cMargin, dTone, dRate);
        std::cout << strLine << "echo found " << (iEchoStart - iBurstStart) / dRate << " s after the burst, dry "
                  << dDryLevel << ", before " << dBefore << ", echo " << dAtEcho
                  << " at " << dEcho << " Hz, " << dAtTone << " at the input's pitch" << std::endl;
        Check(dAtEcho > 0.05 * dDryLevel, strLine + "an echo at its time and pitch");
        Check(dAtEcho > 4.0 * dBefore, strLine + "nothing at that pitch before its time");
        Check(std::abs(dSemitones) < 0.5 || dAtEcho > 2.0 * dAtTone, strLine + "the echo is transposed");
    }
    return g_bFailed ? 1 : 0;
}
