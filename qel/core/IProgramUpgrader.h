// Decides whether a program of an older version may be converted in place.
#pragma once

namespace juce
{
class XmlElement;
}

class IProgramUpgrader
{
public:
    virtual ~IProgramUpgrader() = default;
    virtual bool UpgradeProgram(juce::XmlElement* pProgram, int iFromVersion, int iToVersion) = 0;
};
