#pragma once

// Type ids under which the product registers its own engine modules.
enum VeltoModuleType
{
    vm_velto = 0xD0D0,
    vm_pitchGuess = 0xD0D1,
    vm_noteToRatio = 0xD0D2,
    vm_2Pow = 0xD0D3,
    vm_2Balance2 = 0xD0D4
};

// The product's own event types, handled by its modules.
enum VeltoEventType
{
    ve_setKey = 10001,
    ve_setScale = 10002,
    ve_setInterval = 10003,
    ve_setTracking = 10004
};
