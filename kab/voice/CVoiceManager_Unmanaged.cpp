/*
 * Both always return 0: no chain is allocated, no key found.
 */
#include "kab/voice/CVoiceManager_Unmanaged.h"

int CVoiceManager_Unmanaged::Allocate(int iValue, int iVoiceKey, int iLayer)
{
    return 0;
}

int CVoiceManager_Unmanaged::Find(int iVoiceKey, int* prgiChains)
{
    return 0;
}
