// The editor's table from image id to decoded image. Widgets, the bitmap-font
// renderer and the about box name their images by id and look them up here
// at each paint.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class CImageManager
{
public:
    CImageManager();
    ~CImageManager();

    CImageManager(const CImageManager&) = delete;
    CImageManager& operator=(const CImageManager&) = delete;

    // Appends {pImage, iID} and takes ownership of the image, also when it is
    // refused. Ids are non-zero and expected to be unique. False when the
    // table cannot grow; the entries already there stay.
    bool AddImage(juce::Image* pImage, int iID);

    // The first entry with the id, or null.
    juce::Image* FindImage(int iID) const;

private:
    struct ImageEntry
    {
        juce::Image* pImage;
        int iID;
    };

    int m_cImages = 0;
    std::vector<ImageEntry> m_prgImages;
};
