#pragma once

#include <atomic>
#include <cstdint>

#include <pthread.h>

// A detached background thread that calls one function with its context again
// and again until it is asked to stop.
class CWorkerThread
{
public:
    typedef int (*Callback)(void* pContext);

    CWorkerThread() = default;
    ~CWorkerThread() { Stop(); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    void SetCallback(Callback pfnCallback) { m_pfnCallback = pfnCallback; }
    void SetContext(void* pContext) { m_pContext = pContext; }
    // 0, or the thread library's error (the worker then stays stopped). A
    // running worker is left as it is.
    int Start();
    // Returns once the thread has finished its last call.
    void Stop();
    bool IsRunning() const { return m_iState.load() != ws_stopped; }

private:
    enum State
    {
        ws_running = 0,
        ws_stopRequested = 1,
        ws_stopped = 2
    };

    static void* Run(void* pWorker);

    pthread_t m_hThread{};
    std::atomic<int32_t> m_iState{ws_stopped};
    Callback m_pfnRunningCallback = nullptr;
    void* m_pRunningContext = nullptr;
    Callback m_pfnCallback = nullptr;
    void* m_pContext = nullptr;
};
