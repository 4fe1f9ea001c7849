/*
 * Turns the property list into a flat little-endian byte form and back. Serialise writes the
 * magic, the entry count and each entry through PutUInt and PutRun, and Parse reads the same
 * layout through CReader, whose reads fail rather than pass the end of the input. Parse fills a
 * local map and installs it only after the whole input has checked out, so a failed parse leaves
 * the list unchanged. The getters look a key up and return null unless the stored alternative
 * matches the kind asked for.
 */
#include "Velto/audiounit/layer/CPropertyList.h"

#include <cstring>

namespace
{
const char kszMagic[4] = {'V', 'P', 'L', '1'};
enum : uint8_t
{
    kKindInteger = 1,
    kKindText = 2,
    kKindBytes = 3
};

// Writes the low cBytes bytes of uValue, lowest first; for example 0x0102 with cBytes 4 gives 02
// 01 00 00.
void PutUInt(CPropertyList::Bytes& out, uint64_t uValue, int cBytes)
{
    for (int i = 0; i < cBytes; ++i)
        out.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
}

// A run is a 4-byte length followed by that many raw bytes; keys, texts and byte strings all use
// it.
void PutRun(CPropertyList::Bytes& out, const void* pData, size_t cb)
{
    PutUInt(out, cb, 4);
    const auto* p = static_cast<const uint8_t*>(pData);
    out.insert(out.end(), p, p + cb);
}

// Reads forward through a byte range; every read fails once the range is short.
class CReader
{
public:
    CReader(const uint8_t* pData, size_t cbData) : m_p(pData), m_cbLeft(cbData) {}

    bool UInt(uint64_t& uValue, int cBytes)
    {
        if (m_cbLeft < static_cast<size_t>(cBytes))
            return false;
        uValue = 0;
        for (int i = 0; i < cBytes; ++i)
            uValue |= static_cast<uint64_t>(m_p[i]) << (8 * i);
        Skip(cBytes);
        return true;
    }

    // The length is checked against the bytes left after the length field, so a run claiming more
    // than remains fails and the parse stops there.
    bool Run(const uint8_t*& pRun, size_t& cbRun)
    {
        uint64_t uLength = 0;
        if (!UInt(uLength, 4) || uLength > m_cbLeft)
            return false;
        pRun = m_p;
        cbRun = static_cast<size_t>(uLength);
        Skip(cbRun);
        return true;
    }

    bool Magic()
    {
        if (m_cbLeft < sizeof kszMagic || std::memcmp(m_p, kszMagic, sizeof kszMagic) != 0)
            return false;
        Skip(sizeof kszMagic);
        return true;
    }

    bool AtEnd() const { return m_cbLeft == 0; }

private:
    void Skip(size_t cb)
    {
        m_p += cb;
        m_cbLeft -= cb;
    }

    const uint8_t* m_p;
    size_t m_cbLeft;
};
}

const int64_t* CPropertyList::GetInteger(const std::string& strKey) const
{
    auto it = m_entries.find(strKey);
    return it != m_entries.end() ? std::get_if<int64_t>(&it->second) : nullptr;
}

const std::string* CPropertyList::GetText(const std::string& strKey) const
{
    auto it = m_entries.find(strKey);
    return it != m_entries.end() ? std::get_if<std::string>(&it->second) : nullptr;
}

const CPropertyList::Bytes* CPropertyList::GetBytes(const std::string& strKey) const
{
    auto it = m_entries.find(strKey);
    return it != m_entries.end() ? std::get_if<Bytes>(&it->second) : nullptr;
}

CPropertyList::Bytes CPropertyList::Serialise() const
{
    // An integer entry "a" holding 5 serialises to 22 bytes: the 4 magic bytes, count 01 00 00 00,
    // key length 01 00 00 00, 'a', kind 1, then 05 and seven zero bytes.
    Bytes out(kszMagic, kszMagic + sizeof kszMagic);
    PutUInt(out, m_entries.size(), 4);
    // The map iterates in key order, so equal lists give the same bytes.
    for (const auto& [strKey, value] : m_entries)
    {
        PutRun(out, strKey.data(), strKey.size());
        if (const auto* piValue = std::get_if<int64_t>(&value))
        {
            out.push_back(kKindInteger);
            // A negative integer is stored as its two's-complement bit pattern and restored by the
            // matching cast in Parse.
            PutUInt(out, static_cast<uint64_t>(*piValue), 8);
        }
        else if (const auto* pstrValue = std::get_if<std::string>(&value))
        {
            out.push_back(kKindText);
            PutRun(out, pstrValue->data(), pstrValue->size());
        }
        else
        {
            const Bytes& bytes = std::get<Bytes>(value);
            out.push_back(kKindBytes);
            PutRun(out, bytes.data(), bytes.size());
        }
    }
    return out;
}

bool CPropertyList::Parse(const uint8_t* pData, size_t cbData)
{
    if (pData == nullptr)
        return false;
    CReader reader(pData, cbData);
    uint64_t cEntries = 0;
    if (!reader.Magic() || !reader.UInt(cEntries, 4))
        return false;
    std::map<std::string, Value> entries;
    // A count larger than the data can hold fails at the first short read.
    for (uint64_t iEntry = 0; iEntry < cEntries; ++iEntry)
    {
        const uint8_t* pKey = nullptr;
        size_t cbKey = 0;
        uint64_t uKind = 0;
        if (!reader.Run(pKey, cbKey) || !reader.UInt(uKind, 1))
            return false;
        std::string strKey(reinterpret_cast<const char*>(pKey), cbKey);
        // A key seen twice rejects the whole input instead of letting the later value win.
        if (entries.count(strKey) != 0)
            return false;
        if (uKind == kKindInteger)
        {
            uint64_t uValue = 0;
            if (!reader.UInt(uValue, 8))
                return false;
            entries[strKey] = static_cast<int64_t>(uValue);
            continue;
        }
        const uint8_t* pRun = nullptr;
        size_t cbRun = 0;
        // A kind byte other than 1, 2 or 3 fails here.
        if ((uKind != kKindText && uKind != kKindBytes) || !reader.Run(pRun, cbRun))
            return false;
        if (uKind == kKindText)
            entries[strKey] = std::string(reinterpret_cast<const char*>(pRun), cbRun);
        else
            entries[strKey] = Bytes(pRun, pRun + cbRun);
    }
    // Bytes left after the last counted entry make the input invalid.
    if (!reader.AtEnd())
        return false;
    m_entries = std::move(entries);
    return true;
}
