// A play head whose tempo the plug-in core sets: the standalone application's,
// which reports the tempo typed into the editor.
#pragma once

class ISetTempo
{
public:
    virtual ~ISetTempo() = default;
    virtual void SetTempo(float fBeatsPerMinute) = 0;
};
