// A reader of one sample stream that fills destinations with 32-bit float
// samples of one channel; it remembers the stream id it was made for.
#pragma once

struct StreamInfo;

class ISampleReader
{
public:
    virtual ~ISampleReader() = default;
    // Writes exactly cCount floats; zeros where there is nothing to read.
    virtual void ReadChannel(const StreamInfo* pInfo, int iFirst, int cCount, float* pDestination) = 0;

    int GetStreamId() const { return m_iStreamId; }
    void SetStreamId(int iStreamId) { m_iStreamId = iStreamId; }

private:
    int m_iStreamId = 0;
};
