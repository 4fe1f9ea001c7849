// A unit's saved state: a dictionary from text keys to integers, texts or
// byte strings, and its serialised form, which hosts store and hand back.
//
// Serialised form (little-endian): "VPL1", the entry count (uint32), then per
// entry in key order: key length (uint32), key bytes, kind (uint8: 1 integer,
// 2 text, 3 bytes), then an int64 or a length (uint32) and that many bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class CPropertyList
{
public:
    using Bytes = std::vector<uint8_t>;
    using Value = std::variant<int64_t, std::string, Bytes>;

    void SetInteger(const std::string& strKey, int64_t iValue) { m_entries[strKey] = iValue; }
    void SetText(const std::string& strKey, const std::string& strValue) { m_entries[strKey] = strValue; }
    void SetBytes(const std::string& strKey, Bytes bytes) { m_entries[strKey] = std::move(bytes); }

    // Null when the key is missing or holds another kind.
    const int64_t* GetInteger(const std::string& strKey) const;
    const std::string* GetText(const std::string& strKey) const;
    const Bytes* GetBytes(const std::string& strKey) const;

    size_t GetCount() const { return m_entries.size(); }
    bool operator==(const CPropertyList& other) const { return m_entries == other.m_entries; }

    Bytes Serialise() const;
    // False, leaving the list as it was, for anything but one whole, well-formed
    // list with unique keys.
    bool Parse(const uint8_t* pData, size_t cbData);

private:
    std::map<std::string, Value> m_entries;
};
