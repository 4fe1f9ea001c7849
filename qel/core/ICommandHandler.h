// Performs integer commands sent by widgets and menus.
#pragma once

class ICommandHandler
{
public:
    virtual ~ICommandHandler() = default;
    virtual bool HandleCommand(int iCommandId, int iArgument) = 0;
};
