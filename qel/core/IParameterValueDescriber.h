// Gives the texts of enumerated and described parameter values.
#pragma once

class IParameterValueDescriber
{
public:
    virtual ~IParameterValueDescriber() = default;
    virtual int GetValueCount(int iIndex) = 0;
    // Writes at most 15 characters and a terminator into szText.
    virtual void DescribeValue(int iIndex, int iValue, char szText[16]) = 0;
    virtual void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) = 0;
};
