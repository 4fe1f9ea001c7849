// Reads the texts hosts hand in for a parameter's value.
#pragma once

class IParameterTextReader
{
public:
    virtual ~IParameterTextReader() = default;
    // The normalised value that the UTF-8 text names; false, and *pfValue
    // untouched, for a text that names none.
    virtual bool ReadParameterText(int iIndex, const char* szText, float* pfValue) = 0;
};
