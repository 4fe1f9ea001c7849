/*
 * Loads a regular face and a bold face from TrueType files into file-scope pointers that the
 * accessors hand out. LoadSkinFonts must succeed before SkinFont is used, because SkinFont
 * dereferences the face.
 */
#include "SkinFonts.h"

namespace
{

juce::Typeface::Ptr g_pRegular;
juce::Typeface::Ptr g_pBold;

juce::Typeface::Ptr LoadFace(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return nullptr;
    // Yields null when the file cannot be read.
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

} // namespace

bool LoadSkinFonts(const juce::File& folder, juce::String& error)
{
    g_pRegular = LoadFace(folder.getChildFile("DejaVuSans.ttf"));
    g_pBold = LoadFace(folder.getChildFile("DejaVuSans-Bold.ttf"));
    if (g_pRegular == nullptr || g_pBold == nullptr)
    {
        error = "cannot load DejaVu Sans from " + folder.getFullPathName();
        return false;
    }
    return true;
}

juce::Typeface::Ptr GetSkinTypeface(bool bBold)
{
    return bBold ? g_pBold : g_pRegular;
}

juce::Font SkinFont(bool bBold, float fEmPixels, float fTracking)
{
    const juce::Typeface::Ptr face = GetSkinTypeface(bBold);
    // Dividing by the height-to-points factor turns the requested em size in pixels into the font
    // height JUCE expects.
    return juce::Font(face).withHeight(fEmPixels / face->getHeightToPointsFactor()).withExtraKerningFactor(fTracking);
}
