#include "kab/sample/CWorkerThread.h"

#include <time.h>

int CWorkerThread::Start()
{
    if (m_iState.load() != ws_stopped)
        return 0;
    m_pfnRunningCallback = m_pfnCallback;
    m_pRunningContext = m_pContext;
    m_iState.store(ws_running);
    pthread_attr_t attributes;
    int iError = pthread_attr_init(&attributes);
    if (iError == 0)
    {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        iError = pthread_create(&m_hThread, &attributes, &CWorkerThread::Run, this);
        pthread_attr_destroy(&attributes);
    }
    if (iError != 0)
        m_iState.store(ws_stopped);
    return iError;
}

// Waits in steps of 5 ms for the thread to report that it has stopped.
void CWorkerThread::Stop()
{
    int32_t iRunning = ws_running;
    m_iState.compare_exchange_strong(iRunning, ws_stopRequested);
    const timespec pause = {0, 5000000};
    while (m_iState.load() != ws_stopped)
        nanosleep(&pause, nullptr);
    m_hThread = pthread_t{};
}

// The stopped state is the thread's last touch of the worker: after it the
// worker may be destroyed.
void* CWorkerThread::Run(void* pWorker)
{
    CWorkerThread* pThis = static_cast<CWorkerThread*>(pWorker);
    const Callback pfnCallback = pThis->m_pfnRunningCallback;
    void* pContext = pThis->m_pRunningContext;
    while (pThis->m_iState.load() == ws_running)
        if (pfnCallback != nullptr)
            pfnCallback(pContext);
    pThis->m_iState.store(ws_stopped);
    return nullptr;
}
