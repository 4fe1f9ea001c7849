// The embedded PNG of the product's panel background (image 1).
#pragma once

const void* GetPanelBackgroundData(int* pcbData);
