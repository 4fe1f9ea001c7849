// The plug-in core's hold on its editor: when the core goes first, it
// detaches the editor, which then drops every reference to the core.
#pragma once

class IQELInternal
{
public:
    virtual ~IQELInternal() = default;
    virtual void Detach() = 0;
};
