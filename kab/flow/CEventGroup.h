#pragma once

#include "kab/flow/CAudioStreamHandle.h"

// Holds a stream's event group (CAudioStream::OpenEventGroup) for the scope:
// the batches its thread's builders commit meanwhile reach the engine as one.
class CEventGroup
{
public:
    explicit CEventGroup(CAudioStreamHandle& stream) : m_pStream(&stream), m_bOpen(stream.OpenEventGroup()) {}
    ~CEventGroup()
    {
        if (m_bOpen)
            m_pStream->CommitEventGroup();
    }
    CEventGroup(const CEventGroup&) = delete;
    CEventGroup& operator=(const CEventGroup&) = delete;

private:
    CAudioStreamHandle* m_pStream;
    bool m_bOpen;
};
