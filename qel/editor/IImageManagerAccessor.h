// Gives the editor's image manager to whoever draws with its images.
#pragma once

class CImageManager;

class IImageManagerAccessor
{
public:
    virtual ~IImageManagerAccessor() = default;
    virtual CImageManager* GetImageManager() = 0;
};
