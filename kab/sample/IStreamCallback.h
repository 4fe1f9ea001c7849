#pragma once

struct StreamInfo;

// The reader through which the sample pool loads blocks of sample data; the
// host framework supplies it and keeps ownership.
class IStreamCallback
{
public:
    virtual ~IStreamCallback() = default;
    // Writes exactly cCount floats: samples iFirst .. iFirst + cCount - 1 of
    // channel nChannel, 0 outside the stream, zeros for a stream that cannot be
    // read.
    virtual void ReadStream(int iSample, const StreamInfo* pInfo, int iFirst, int cCount,
                            float* pDestination) = 0;
};
