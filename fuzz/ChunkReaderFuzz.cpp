// Host chunks and XML texts from anywhere: the reader refuses them or gives an
// element of valid text that the framework's writer writes and the reader
// reads back bit for bit.
#include "FuzzChecks.h"

#include "qel/state/BinaryXml.h"
#include "qel/state/XmlText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t cbData)
{
    if (const auto element = XmlFromBinary(pData, cbData))
        RequireSound(*element);
    if (const auto element = XmlFromText(reinterpret_cast<const char*>(pData), cbData))
        RequireSound(*element);
    return 0;
}
