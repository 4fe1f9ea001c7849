#include "qel/gui/CImageManager.h"

#include <memory>
#include <new>

CImageManager::CImageManager() = default;

CImageManager::~CImageManager()
{
    for (const ImageEntry& entry : m_prgImages)
        delete entry.pImage;
}

bool CImageManager::AddImage(juce::Image* pImage, int iID)
{
    std::unique_ptr<juce::Image> image(pImage);
    jassert(iID != 0);
    jassert(pImage != nullptr);
    if (iID == 0 || pImage == nullptr)
        return false;
    // The table grows by one entry at a time, as the images are few; a
    // failed growth leaves the old table in place.
    try
    {
        m_prgImages.reserve(m_prgImages.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_prgImages.push_back({image.release(), iID});
    m_cImages = static_cast<int>(m_prgImages.size());
    return true;
}

juce::Image* CImageManager::FindImage(int iID) const
{
    for (const ImageEntry& entry : m_prgImages)
        if (entry.iID == iID)
            return entry.pImage;
    return nullptr;
}
