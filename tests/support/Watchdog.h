// A deadline for a test that could hang: what the test waits on is watched
// from a thread of its own, and the program ends with a message when it is
// not done in time, so that a hang fails the run instead of holding it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Aborts the program when it is not dismissed within its time.
class CWatchdog
{
public:
    CWatchdog(std::chrono::seconds limit, const char* szWhat)
        : m_Thread([this, limit, szWhat] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Dismissed.wait_for(lock, limit, [this] { return m_bDismissed; }))
              {
                  std::fprintf(stderr, "%s did not finish within %d s: it hangs\n", szWhat,
                               static_cast<int>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~CWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_bDismissed = true;
        }
        m_Dismissed.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Dismissed;
    bool m_bDismissed = false;
    std::thread m_Thread;
};
