// Keeps count of the live adapters and views in the process. JUCE's GUI
// support is set up when the first of them opens and shut down when the last
// one closes, so a view that outlives its unit still has JUCE under it.
#pragma once

class JuceAU;
class JuceAUView;

class CAUInstanceRegistry
{
public:
    static void AddUnit(JuceAU* pUnit);
    static void RemoveUnit(JuceAU* pUnit);
    static void AddView(JuceAUView* pView);
    static void RemoveView(JuceAUView* pView);

    static int GetUnitCount();
    static int GetViewCount();
};
