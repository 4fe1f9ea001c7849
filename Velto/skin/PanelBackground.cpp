/*
 * Returns the embedded panel background PNG's bytes, writing its size through pcbData.
 */
#include "Velto/skin/PanelBackground.h"

#include "VeltoSkinData.h"

const void* GetPanelBackgroundData(int* pcbData)
{
    *pcbData = VeltoSkinData::Background_pngSize;
    return VeltoSkinData::Background_png;
}
