// Told when the current program's name changes.
#pragma once

class IStateChangeNotifier
{
public:
    virtual ~IStateChangeNotifier() = default;
    virtual bool ProgramNameChanged(const char* szProgramName) = 0;
};
