#include "qel/log/qel_launcher.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The desktop's choice of application, then Debian's choice of browser
// (browsers show documents too).
const char* const krgszOpeners[] = {"xdg-open", "sensible-browser"};
// An opener that cannot show the target says so at once; one still running
// after this time has handed it to an application, or is that application.
const std::chrono::milliseconds kFailureWindow(500);
const std::chrono::milliseconds kPollInterval(10);

// Openers judged started while still running: their exit is collected at a
// later launch, so none is left behind as a zombie for long.
std::mutex g_RunningMutex;
std::vector<pid_t> g_vRunning;

void CollectFinishedOpeners()
{
    const std::lock_guard<std::mutex> lock(g_RunningMutex);
    for (auto it = g_vRunning.begin(); it != g_vRunning.end();)
        it = waitpid(*it, nullptr, WNOHANG) != 0 ? g_vRunning.erase(it) : it + 1;
}

// Starts one opener in a session of its own with no terminal streams and no
// signals blocked; the error number of a failed start, 0 when it started.
int SpawnOpener(const char* szOpener, const juce::String& strTarget, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::string strOpener(szOpener);
    std::string strArgument(strTarget.toStdString());
    char* rgszArguments[] = {strOpener.data(), strArgument.data(), nullptr};
    const int iError = posix_spawnp(&pid, szOpener, &actions, &attributes, rgszArguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return iError;
}

// Waits while an opener may still fail; true when it succeeded or runs on.
bool OpenerTookTarget(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + kFailureWindow;
    while (std::chrono::steady_clock::now() < end)
    {
        int iStatus = 0;
        const pid_t finished = waitpid(pid, &iStatus, WNOHANG);
        if (finished == pid)
            return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
        // A host that ignores its children's exits leaves nothing to learn:
        // the opener ran.
        if (finished < 0 && errno != EINTR)
            return errno == ECHILD;
        std::this_thread::sleep_for(kPollInterval);
    }
    const std::lock_guard<std::mutex> lock(g_RunningMutex);
    g_vRunning.push_back(pid);
    return true;
}

bool LaunchWithSystem(const juce::String& strTarget, bool)
{
    CollectFinishedOpeners();
    for (const char* szOpener : krgszOpeners)
    {
        pid_t pid = 0;
        if (SpawnOpener(szOpener, strTarget, pid) == 0 && OpenerTookTarget(pid))
            return true;
    }
    return false;
}

std::atomic<LaunchFunction> g_pfnLaunch{&LaunchWithSystem};
}

LaunchFunction SetLaunchFunction(LaunchFunction pfnLaunch)
{
    return g_pfnLaunch.exchange(pfnLaunch != nullptr ? pfnLaunch : &LaunchWithSystem);
}

bool LaunchDocument(const juce::File& file)
{
    return g_pfnLaunch.load()(file.getFullPathName(), false);
}

bool LaunchWebPage(const juce::URL& url)
{
    return g_pfnLaunch.load()(url.toString(true), true);
}
