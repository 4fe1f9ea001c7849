/*
 * Resolves framework image ids, and the about image, to the PNG bytes the build embedded. It does
 * this by matching the table's file name against each embedded resource's original file name.
 */
#include "qel/gui/FrameworkImages.h"

#include "QelSkinData.h"

#include <cstring>

namespace
{

const void* FindEmbeddedFile(const char* szFile, int* pcbData)
{
    // Linear search by exact, case-sensitive name; a name with no embedded match yields null and a
    // size of 0.
    for (int i = 0; i < QelSkinData::namedResourceListSize; ++i)
        if (std::strcmp(QelSkinData::originalFilenames[i], szFile) == 0)
            return QelSkinData::getNamedResource(QelSkinData::namedResourceList[i], *pcbData);
    *pcbData = 0;
    return nullptr;
}

} // namespace

const void* GetFrameworkImageData(int iID, int* pcbData)
{
    // The first table entry with the id decides; its file name goes through the same embedded
    // lookup.
    for (const FrameworkImageInfo& info : g_rgFrameworkImages)
        if (info.iID == iID)
            return FindEmbeddedFile(info.szFile, pcbData);
    *pcbData = 0;
    return nullptr;
}

const void* GetAboutImageData(int* pcbData)
{
    return FindEmbeddedFile(g_szAboutImageFile, pcbData);
}
