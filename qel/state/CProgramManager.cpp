/*
 * Keeps a fixed number of program slots, each holding a program's binary XML bytes and a parsed
 * DecodedProgram, and moves programs between those slots, the parameter manager and the host.
 * Storing turns the parameter manager's current values into a "Program" element and its binary
 * form. Applying checks the application and version, upgrades older programs through the upgrader,
 * reads the program again when the parameter definitions changed, and then sends the values
 * through the host and internal notifiers. A bank wraps every slot's program in one "Bank"
 * element. Public methods take the recursive m_Lock; data set for the current slot keeps its
 * previous content in m_PreviousCurrent until ApplyProgram applies it or restores that content,
 * and a compare slot holds an edited program for ToggleCompare.
 */
#include "qel/state/CProgramManager.h"

#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IProgramUpgrader.h"
#include "qel/core/IStateChangeNotifier.h"
#include "qel/core/qel_identity.h"
#include "qel/core/qel_types.h"
#include "qel/log/CPendingMessage.h"
#include "qel/state/BinaryXml.h"
#include "qel/state/CParameterManager.h"
#include "qel/state/Utf8Text.h"
#include "qel/state/XmlNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Message ids posted through the error reporter: a program or bank of another application, a newer
// version than this code reads, and data that does not apply as a program.
const int kiMessageNotOurs = 10005;
const int kiMessageNewerVersion = 10006;
const int kiMessageInvalidData = 10007;

// Copies UTF-8 text into a fixed buffer without leaving half a character at
// the cut.
void CopyText(char* szDestination, const juce::String& strSource, int cbSize)
{
    // pchEnd is the end of the copied text; a null return leaves the buffer as SafeStringCopy left
    // it.
    char* pchEnd = SafeStringCopy(szDestination, strSource.toRawUTF8(), cbSize);
    if (pchEnd == nullptr)
        return;
    char* pchLead = pchEnd;
    // Walks back over continuation bytes (10xxxxxx) to find the lead byte of the last character.
    while (pchLead > szDestination && (static_cast<unsigned char>(pchLead[-1]) & 0xc0) == 0x80)
        --pchLead;
    // Nothing to trim when only continuation bytes were copied or the last character is a single
    // ASCII byte.
    if (pchLead == szDestination || (static_cast<unsigned char>(pchLead[-1]) & 0x80) == 0)
        return;
    --pchLead;
    const unsigned char uLead = static_cast<unsigned char>(*pchLead);
    // The lead byte's top bits give the character's length; any other byte counts as 1, so it is
    // never cut. Example: a 24-byte buffer whose 3-byte character starts at index 22 keeps only
    // its lead byte, so pchEnd - pchLead is 1 < 3 and the text ends at 22.
    const int cbNeeded = (uLead & 0xe0) == 0xc0 ? 2 : (uLead & 0xf0) == 0xe0 ? 3 : (uLead & 0xf8) == 0xf0 ? 4 : 1;
    if (pchEnd - pchLead < cbNeeded)
        *pchLead = '\0';
}

// Reads JUCE's base-64 text of a block (the byte count, a full stop, six
// bits a character) into a block of exactly cbData bytes. JUCE sizes its
// block by the count before it reads a character, so the count is checked
// first: one that is not a plain decimal number, that is not cbData, or that
// the characters after the full stop cannot fill makes the value unreadable.
bool DecodeBlock(const juce::String& strText, int cbData, juce::MemoryBlock& block)
{
    // No more digits than an int's count can have.
    const int kcMaxCountDigits = 10;
    const int iDot = strText.indexOfChar('.');
    if (iDot <= 0 || iDot > kcMaxCountDigits || !strText.substring(0, iDot).containsOnly("0123456789"))
        return false;
    const juce::int64 nCount = strText.substring(0, iDot).getLargeIntValue();
    // Six bits per character after the full stop, rounded down to whole bytes. Example: "4." and 6
    // characters give 36 bits, room for 4 bytes; 5 characters give 30 bits, room for 3, so a count
    // of 4 is refused.
    const juce::int64 nCapacity = static_cast<juce::int64>(strText.length() - iDot - 1) * 6 / 8;
    if (nCount != cbData || nCount > nCapacity)
        return false;
    // The decoded size is checked again, so a block that decodes short is refused as well.
    return block.fromBase64Encoding(strText) && block.getSize() == static_cast<size_t>(cbData);
}

// Copies a block into memory from malloc, which the caller frees with free.
void* CopyToMalloc(const juce::MemoryBlock& block)
{
    // An empty block still gets 1 byte, so a null return always means the allocation failed.
    void* pData = std::malloc(block.getSize() > 0 ? block.getSize() : 1);
    if (pData != nullptr && block.getSize() > 0)
        std::memcpy(pData, block.getData(), block.getSize());
    return pData;
}

// A normalised value as a program's text holds it, held within 0 .. 1; NaN
// for a text that holds no finite number.
float ReadUnitValue(const juce::String& strText)
{
    const double dValue = ReadDouble(strText);
    // Example: "1.5" reads as 1, "-0.2" as 0, and a text that ReadDouble reads as non-finite gives
    // NaN, which callers take as a missing value.
    return std::isfinite(dValue) ? static_cast<float>(juce::jlimit(0.0, 1.0, dValue)) : std::nanf("");
}

// An element's attributes by name, for looking many of them up: an element
// may have hundreds, and a lookup by the element walks them one by one.
class CAttributeTable
{
public:
    // The entries point into the element's own names and values, so the table must not outlive the
    // element or see it change.
    explicit CAttributeTable(const juce::XmlElement& element)
    {
        const int cAttributes = element.getNumAttributes();
        m_vEntries.reserve(static_cast<size_t>(cAttributes));
        for (int i = 0; i < cAttributes; ++i)
            m_vEntries.push_back({element.getAttributeName(i).toRawUTF8(), &element.getAttributeValue(i)});
        // Stable, so that of two attributes of one name the first is found,
        // as the element's own lookup finds it.
        std::stable_sort(m_vEntries.begin(), m_vEntries.end(),
                         [](const Entry& a, const Entry& b) { return std::strcmp(a.szName, b.szName) < 0; });
    }

    // The value of the first attribute of that name, or null.
    const juce::String* Find(const char* szName) const
    {
        // Binary search over the names sorted by strcmp; the comparison must match the sort's.
        const auto it = std::lower_bound(m_vEntries.begin(), m_vEntries.end(), szName,
                                         [](const Entry& entry, const char* sz) { return std::strcmp(entry.szName, sz) < 0; });
        return it != m_vEntries.end() && std::strcmp(it->szName, szName) == 0 ? it->pstrValue : nullptr;
    }

private:
    struct Entry
    {
        const char* szName;
        const juce::String* pstrValue;
    };
    std::vector<Entry> m_vEntries;
};
}

// Copies the name and the bytes and shares the decoded program with the other slot instead of
// copying it.
CProgramManager::ProgramSlot& CProgramManager::ProgramSlot::operator=(const ProgramSlot& other)
{
    if (this == &other)
        return *this;
    std::memcpy(szName, other.szName, sizeof szName);
    // An empty source resets this slot's block rather than assigning it.
    if (other.data.isEmpty())
        data.reset();
    else
        data = other.data;
    pDecoded = other.pDecoded;
    return *this;
}

CProgramManager::CProgramManager() = default;

CProgramManager::~CProgramManager() = default;

// Everything is cleared before the count is checked, so a failed call leaves no programs and
// m_cPrograms at 0.
bool CProgramManager::Initialise(int cPrograms, CParameterManager* pParameterManager,
                                 IHostParameterChangeNotifier* pHostNotifier,
                                 IInternalParameterChangeNotifier* pInternalNotifier,
                                 IStateChangeNotifier* pStateNotifier, IProgramUpgrader* pProgramUpgrader,
                                 CPendingMessage* pErrorReporter)
{
    const juce::ScopedLock lock(m_Lock);
    m_pParameterManager = pParameterManager;
    m_pHostNotifier = pHostNotifier;
    m_pInternalNotifier = pInternalNotifier;
    m_pStateNotifier = pStateNotifier;
    m_pProgramUpgrader = pProgramUpgrader;
    m_pErrorReporter = pErrorReporter;
    m_vSlots.clear();
    m_cPrograms = 0;
    m_iCurrentProgram = 0;
    if (cPrograms < 0)
        return false;
    try
    {
        // m_vExposedValues is sized here so that ApplyDecoded does not allocate when it fills in
        // defaults; an allocation failure returns false with no programs.
        m_vSlots.resize(static_cast<size_t>(cPrograms));
        if (pParameterManager != nullptr)
            m_vExposedValues.resize(static_cast<size_t>(pParameterManager->GetExposedParameterCount()));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_cPrograms = cPrograms;
    return true;
}

void CProgramManager::SetProgramVersion(int iVersion)
{
    const juce::ScopedLock lock(m_Lock);
    m_iProgramVersion = iVersion;
}

void CProgramManager::Lock()
{
    m_Lock.enter();
}

bool CProgramManager::TryLock()
{
    return m_Lock.tryEnter();
}

void CProgramManager::Unlock()
{
    m_Lock.exit();
}

int CProgramManager::GetProgramCount() const
{
    return m_cPrograms;
}

int CProgramManager::GetCurrentProgram() const
{
    return m_iCurrentProgram;
}

bool CProgramManager::SelectProgram(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    if (iIndex < 0 || iIndex >= m_cPrograms)
        return false;
    // Drops a pending rollback copy: once another program is selected, ApplyProgram no longer
    // restores the previous data.
    ForgetPreviousCurrentData();
    // A rename is an edit of the program, as its values are: left without
    // being stored, the program keeps the name it was stored under.
    if (iIndex != m_iCurrentProgram)
        RestoreCurrentProgramName();
    m_iCurrentProgram = iIndex;
    // A newly selected program has no program file name.
    m_szProgramFileName[0] = '\0';
    return true;
}

void CProgramManager::GetProgramName(int iIndex, char szName[24])
{
    const juce::ScopedLock lock(m_Lock);
    // An index out of range leaves szName as it was.
    if (iIndex >= 0 && iIndex < m_cPrograms)
        SafeStringCopy(szName, m_vSlots[static_cast<size_t>(iIndex)].szName, 24);
}

void CProgramManager::GetCurrentProgramName(char szName[24])
{
    GetProgramName(m_iCurrentProgram, szName);
}

bool CProgramManager::SetProgramName(int iIndex, const char* szName)
{
    const juce::ScopedLock lock(m_Lock);
    if (iIndex < 0 || iIndex >= m_cPrograms || szName == nullptr)
        return false;
    char* szSlotName = m_vSlots[static_cast<size_t>(iIndex)].szName;
    // The name is cut at 23 bytes without splitting a UTF-8 character; only a rename of the
    // current program is told to the state notifier.
    CopyText(szSlotName, StringFromUtf8(szName), 24);
    if (iIndex == m_iCurrentProgram && m_pStateNotifier != nullptr)
        m_pStateNotifier->ProgramNameChanged(szSlotName);
    return true;
}

bool CProgramManager::RestoreCurrentProgramName()
{
    const juce::ScopedLock lock(m_Lock);
    if (m_cPrograms == 0)
        return false;
    // The name as read when the slot's program was set: nothing is parsed, so
    // a program change on the audio thread restores it too.
    ProgramSlot& slot = m_vSlots[static_cast<size_t>(m_iCurrentProgram)];
    // Only a slot whose decoded program belongs to this application has a stored name to go back
    // to.
    if (slot.pDecoded == nullptr || !slot.pDecoded->bOurs)
        return false;
    SafeStringCopy(slot.szName, slot.pDecoded->szName, 24);
    return true;
}

bool CProgramManager::SetCurrentProgramData(int cbData, const void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_cPrograms == 0 || cbData < 0 || (cbData > 0 && pData == nullptr))
        return false;
    ProgramSlot& slot = m_vSlots[static_cast<size_t>(m_iCurrentProgram)];
    // The slot's program is kept until the new one has applied: a refused
    // program never stays in the slot.
    if (!m_bCurrentDataUnapplied)
        m_PreviousCurrent = slot;
    m_bCurrentDataUnapplied = true;
    slot.data.replaceAll(pData, static_cast<size_t>(cbData));
    // Decode can give null for bytes that do not read; the bytes stay, and ApplyProgram then fails
    // and restores the previous slot.
    slot.pDecoded = Decode(slot.data);
    return true;
}

bool CProgramManager::GetCurrentProgramData(int* pcbData, const void** ppData)
{
    const juce::ScopedLock lock(m_Lock);
    if (pcbData == nullptr || ppData == nullptr || m_cPrograms == 0)
        return false;
    // The pointer handed out points into the slot's own block and is valid only until that slot
    // changes.
    const juce::MemoryBlock& data = m_vSlots[static_cast<size_t>(m_iCurrentProgram)].data;
    *pcbData = static_cast<int>(data.getSize());
    *ppData = data.getSize() > 0 ? data.getData() : nullptr;
    return true;
}

void CProgramManager::GetBankFileName(char szFileName[256])
{
    const juce::ScopedLock lock(m_Lock);
    SafeStringCopy(szFileName, m_szBankFileName, 256);
}

void CProgramManager::SetBankFileName(const char* szFileName)
{
    const juce::ScopedLock lock(m_Lock);
    CopyText(m_szBankFileName, StringFromUtf8(szFileName), 256);
}

void CProgramManager::GetProgramFileName(char szFileName[256])
{
    const juce::ScopedLock lock(m_Lock);
    SafeStringCopy(szFileName, m_szProgramFileName, 256);
}

void CProgramManager::SetProgramFileName(const char* szFileName)
{
    const juce::ScopedLock lock(m_Lock);
    CopyText(m_szProgramFileName, StringFromUtf8(szFileName), 256);
}

void CProgramManager::SetModified()
{
    m_bModified = true;
}

bool CProgramManager::IsModified() const
{
    return m_bModified;
}

bool CProgramManager::StoreCurrentProgram(bool bDiscardCompare)
{
    const juce::ScopedLock lock(m_Lock);
    // The modified flag is cleared even when serialising fails.
    m_bModified = false;
    if (m_cPrograms == 0 || !SerialiseCurrentProgram(m_vSlots[static_cast<size_t>(m_iCurrentProgram)]))
        return false;
    ForgetPreviousCurrentData();
    if (bDiscardCompare)
        EmptyCompareSlot();
    return true;
}

bool CProgramManager::GetProgramData(int* pcbData, void** ppData)
{
    const juce::ScopedLock lock(m_Lock);
    if (pcbData == nullptr || ppData == nullptr || m_cPrograms == 0)
        return false;
    char szName[24] = {};
    GetCurrentProgramName(szName);
    // Built from the parameter manager's current values under the current slot's name, not from
    // the slot's stored bytes.
    const auto program = CreateProgramElement(szName, false);
    juce::MemoryBlock block;
    if (program == nullptr || !XmlToBinary(*program, block))
        return false;
    // The caller owns the returned buffer and frees it with free.
    void* pData = CopyToMalloc(block);
    if (pData == nullptr)
        return false;
    *pcbData = static_cast<int>(block.getSize());
    *ppData = pData;
    return true;
}

bool CProgramManager::GetBankData(int* pcbData, void** ppData)
{
    const juce::ScopedLock lock(m_Lock);
    if (pcbData == nullptr || ppData == nullptr || m_cPrograms == 0)
        return false;
    juce::XmlElement bank("Bank");
    bank.setAttribute("Version", m_iBankVersion);
    bank.setAttribute("Application", g_ProductIdentity.szName);
    // The current program index is atomic, so it is loaded explicitly.
    bank.setAttribute("CurrentProgram", m_iCurrentProgram.load());
    for (const ProgramSlot& slot : m_vSlots)
    {
        // A slot never stored still belongs to the bank: it is written as a
        // nameless program of defaults. A blob that does not read is written
        // the same way under the slot's name, so no one slot keeps the whole
        // bank from being saved.
        auto program = slot.data.getSize() == 0 ? nullptr : XmlFromBinary(slot.data.getData(), slot.data.getSize());
        if (program == nullptr)
            program = CreateProgramElement(slot.data.getSize() == 0 ? "" : slot.szName, true);
        if (program == nullptr)
            return false;
        bank.addChildElement(program.release());
    }
    juce::MemoryBlock block;
    if (!XmlToBinary(bank, block))
        return false;
    void* pData = CopyToMalloc(block);
    if (pData == nullptr)
        return false;
    *pcbData = static_cast<int>(block.getSize());
    *ppData = pData;
    return true;
}

bool CProgramManager::ApplyProgram(int iSlot, bool bDiscardCompare)
{
    const juce::ScopedLock lock(m_Lock);
    if (iSlot < 0 || iSlot >= m_cPrograms)
        return false;
    // A refused program may already have given the current slot its name (ApplyDecoded), which is
    // why the whole previous slot is copied back.
    const bool bApplied = ApplySlot(m_vSlots[static_cast<size_t>(iSlot)], bDiscardCompare);
    if (iSlot == m_iCurrentProgram && m_bCurrentDataUnapplied)
    {
        // Applying may have renamed the slot before it refused the program.
        if (!bApplied)
            m_vSlots[static_cast<size_t>(iSlot)] = m_PreviousCurrent;
        ForgetPreviousCurrentData();
    }
    return bApplied;
}

bool CProgramManager::ApplyCurrentProgram(bool bDiscardCompare)
{
    return ApplyProgram(m_iCurrentProgram, bDiscardCompare);
}

bool CProgramManager::LoadBank(int cbData, const void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_cPrograms == 0 || cbData < 0)
        return false;
    const auto bank = XmlFromBinary(pData, static_cast<size_t>(cbData));
    if (bank == nullptr)
        return false;
    if (!IsOurApplication(*bank))
    {
        Post(kiMessageNotOurs);
        return false;
    }
    // A bank written by a newer version is refused before any slot changes.
    if (ReadIntAttribute(*bank, "Version") > m_iBankVersion)
    {
        Post(kiMessageNewerVersion);
        return false;
    }
    // The stored current program is clamped into range. Example: 200 with 128 programs selects
    // 127.
    const int iCurrent = juce::jlimit(0, m_cPrograms - 1, static_cast<int>(ReadIntAttribute(*bank, "CurrentProgram")));

    // A refused bank changes nothing: the slots, the current program and the
    // file names come back when the bank's current program does not apply.
    ForgetPreviousCurrentData();
    // A full copy of every slot, taken so that a refused bank can be undone.
    const std::vector<ProgramSlot> vPreviousSlots = m_vSlots;
    const int iPreviousCurrent = m_iCurrentProgram;
    char szPreviousBankFileName[256];
    char szPreviousProgramFileName[256];
    std::memcpy(szPreviousBankFileName, m_szBankFileName, sizeof m_szBankFileName);
    std::memcpy(szPreviousProgramFileName, m_szProgramFileName, sizeof m_szProgramFileName);

    int iSlot = 0;
    bool bRead = true;
    // Children that are not "Program" are skipped, programs beyond the slot count are ignored, and
    // slots after the bank's last program keep their old content.
    for (auto* pChild : bank->getChildIterator())
    {
        if (iSlot >= m_cPrograms)
            break;
        if (!pChild->hasTagName("Program"))
            continue;
        juce::MemoryBlock block;
        // Each program element is written back to binary on its own; a failure stops the load and
        // everything is restored.
        if (!XmlToBinary(*pChild, block))
        {
            bRead = false;
            break;
        }
        // Goes through SetProgramName, so filling the current slot tells the state notifier its
        // new name.
        SetProgramName(iSlot, pChild->getStringAttribute("Name").toRawUTF8());
        ProgramSlot& slot = m_vSlots[static_cast<size_t>(iSlot)];
        slot.data = block;
        // The element reads back from its bytes as it stands.
        slot.pDecoded = Decode(*pChild);
        ++iSlot;
    }

    if (bRead)
    {
        m_szBankFileName[0] = '\0';
        // SelectProgram clears the program file name; applying with true also empties the compare
        // slot.
        SelectProgram(iCurrent);
        if (ApplyCurrentProgram(true))
            return true;
    }
    // Reached when a program element failed to serialise or the bank's current program did not
    // apply.
    m_vSlots = vPreviousSlots;
    m_iCurrentProgram = iPreviousCurrent;
    std::memcpy(m_szBankFileName, szPreviousBankFileName, sizeof m_szBankFileName);
    std::memcpy(m_szProgramFileName, szPreviousProgramFileName, sizeof m_szProgramFileName);
    // The name shown for the current program was told while the bank filled it.
    if (iPreviousCurrent < iSlot && m_pStateNotifier != nullptr)
        m_pStateNotifier->ProgramNameChanged(m_vSlots[static_cast<size_t>(iPreviousCurrent)].szName);
    return false;
}

// Sends every default through the notifiers, parameter by parameter, without touching any slot;
// with no parameter manager there is nothing to reset and it still succeeds.
bool CProgramManager::ResetParameters()
{
    const juce::ScopedLock lock(m_Lock);
    if (m_pParameterManager == nullptr)
        return true;
    const int cExposed = m_pParameterManager->GetExposedParameterCount();
    const int cInternal = m_pParameterManager->GetInternalParameterCount();
    if (m_pHostNotifier != nullptr)
        for (int i = 0; i < cExposed; ++i)
            m_pHostNotifier->SetParameterNotifyingHost(i, m_pParameterManager->GetDefaultValue(i));
    if (m_pInternalNotifier != nullptr)
        for (int i = cExposed; i < cExposed + cInternal; ++i)
        {
            const int cbData = m_pParameterManager->GetInternalParameterSize(i);
            // A zero-filled block, so a default that cannot be read goes out as zeros.
            juce::MemoryBlock block(static_cast<size_t>(cbData), true);
            m_pParameterManager->GetInternalParameterDefault(i, cbData, block.getData());
            m_pInternalNotifier->InternalParameterChanged(i, cbData, block.getData(), true, true);
        }
    return true;
}

bool CProgramManager::ToggleCompare()
{
    const juce::ScopedLock lock(m_Lock);
    if (m_cPrograms == 0)
        return false;
    // Only a toggle fills the compare slot: what a program change emptied
    // from it is released first, off the audio thread.
    m_RetiredCompare = ProgramSlot();
    // The present values as a program, in case they become the compare slot's.
    ProgramSlot edited;
    if (!SerialiseCurrentProgram(edited))
        return false;
    const ProgramSlot& current = m_vSlots[static_cast<size_t>(m_iCurrentProgram)];
    // The stored program is parsed from the slot's bytes; a slot never stored has no "Parameters"
    // and the toggle fails.
    const auto stored = XmlFromBinary(current.data.getData(), current.data.getSize());
    const juce::XmlElement* pStoredParameters = stored != nullptr ? stored->getChildByName("Parameters") : nullptr;
    if (pStoredParameters == nullptr || m_pParameterManager == nullptr)
        return false;

    bool bDiffers = false;
    const int cExposed = m_pParameterManager->GetExposedParameterCount();
    const int cInternal = m_pParameterManager->GetInternalParameterCount();
    for (int i = 0; i < cExposed && !bDiffers; ++i)
        bDiffers = std::fabs(ReadExposedValue(*pStoredParameters, i) - m_pParameterManager->GetNormalisedValue(i)) > 1e-6f;
    for (int i = cExposed; i < cExposed + cInternal && !bDiffers; ++i)
    {
        // Only 4-byte internal parameters are compared; blocks of any other size never make the
        // programs differ.
        if (m_pParameterManager->GetInternalParameterSize(i) != 4)
            continue;
        char szName[16] = {};
        m_pParameterManager->GetParameterName(i, szName);
        int32_t iCurrent = 0;
        m_pParameterManager->GetInternalParameterValue(i, 4, &iCurrent);
        bDiffers = ReadIntAttribute(*pStoredParameters, szName) != iCurrent;
    }

    // Values differing from the stored program: the edit is saved in the compare slot and the
    // stored program applied. No difference with a full compare slot: the edit goes back and
    // counts as modified. No difference and an empty compare slot changes nothing but still
    // returns true.
    if (bDiffers)
    {
        m_CompareSlot.data = edited.data;
        m_CompareSlot.pDecoded = edited.pDecoded;
        ApplySlot(current, false);
    }
    else if (m_CompareSlot.data.getSize() > 0)
    {
        // The compare slot is applied through a local copy and emptied only after that.
        const ProgramSlot compare = m_CompareSlot;
        ApplySlot(compare, false);
        EmptyCompareSlot();
        m_bModified = true;
    }
    return true;
}

juce::String CProgramManager::FormatValue(float fValue)
{
    char szNumber[32] = {};
    // Nine significant digits are enough to read back a float exactly. Example: 1.0f / 3 gives
    // "0.333333343", and 0.5 gives "0.5".
    std::snprintf(szNumber, sizeof szNumber, "%.9g", static_cast<double>(fValue));
    // The text is a file format: a decimal point whatever the C locale says.
    for (char* pch = szNumber; *pch != '\0'; ++pch)
        if (*pch == ',')
            *pch = '.';
    return juce::String(szNumber);
}

std::unique_ptr<juce::XmlElement> CProgramManager::CreateProgramElement(const char* szName, bool bDefaults)
{
    // With no programs there is nothing to write into.
    if (m_cPrograms == 0)
        return nullptr;
    auto program = std::make_unique<juce::XmlElement>("Program");
    program->setAttribute("Version", m_iProgramVersion);
    program->setAttribute("Application", g_ProductIdentity.szName);
    program->setAttribute("Name", juce::String::fromUTF8(szName));
    auto* pParameters = program->createNewChildElement("Parameters");
    // Without a parameter manager the program has an empty "Parameters" element.
    if (m_pParameterManager == nullptr)
        return program;

    const int cExposed = m_pParameterManager->GetExposedParameterCount();
    const int cInternal = m_pParameterManager->GetInternalParameterCount();
    for (int i = 0; i < cExposed + cInternal; ++i)
    {
        char szParameter[16] = {};
        m_pParameterManager->GetParameterName(i, szParameter);
        // An unnamed parameter has no attribute to live in; writing one would
        // make the whole program unreadable.
        if (szParameter[0] == '\0')
            continue;
        if (i < cExposed)
        {
            const float fValue = bDefaults ? m_pParameterManager->GetDefaultValue(i)
                                           : m_pParameterManager->GetNormalisedValue(i);
            // Exposed values are written as normalised 0 .. 1 numbers, read back through
            // ReadUnitValue.
            pParameters->setAttribute(szParameter, FormatValue(fValue));
            continue;
        }
        const int cbData = m_pParameterManager->GetInternalParameterSize(i);
        juce::MemoryBlock block(static_cast<size_t>(cbData), true);
        if (bDefaults)
            m_pParameterManager->GetInternalParameterDefault(i, cbData, block.getData());
        else
            m_pParameterManager->GetInternalParameterValue(i, cbData, block.getData());
        // A 4-byte internal parameter is written as a plain integer, which Decode and
        // ToggleCompare read back with ReadInt and ReadIntAttribute.
        if (cbData == 4)
        {
            int32_t iValue = 0;
            std::memcpy(&iValue, block.getData(), 4);
            pParameters->setAttribute(szParameter, static_cast<int>(iValue));
        }
        else
        {
            // Other sizes use JUCE's base-64 text, the byte count, a full stop and the characters,
            // which DecodeBlock checks against the size.
            pParameters->setAttribute(szParameter, block.toBase64Encoding());
        }
    }
    return program;
}

bool CProgramManager::SerialiseCurrentProgram(ProgramSlot& slot)
{
    char szName[24] = {};
    GetCurrentProgramName(szName);
    const auto program = CreateProgramElement(szName, false);
    juce::MemoryBlock block;
    if (program == nullptr || !XmlToBinary(*program, block))
        return false;
    slot.data = block;
    // Decoded straight from the element, so the bytes are not parsed again.
    slot.pDecoded = Decode(*program);
    return true;
}

bool CProgramManager::ApplySlot(const ProgramSlot& slot, bool bDiscardCompare)
{
    // A local share keeps the decoded program alive even when the upgrade below replaces the
    // current slot's, which may be this very slot.
    std::shared_ptr<const DecodedProgram> pProgram = slot.pDecoded;
    if (pProgram == nullptr)
        return false;
    if (!pProgram->bOurs)
    {
        Post(kiMessageNotOurs);
        return false;
    }
    const int iVersion = pProgram->iVersion;
    // A program of a newer version is refused before anything changes.
    if (iVersion > m_iProgramVersion)
    {
        Post(kiMessageNewerVersion);
        return false;
    }
    if (iVersion < m_iProgramVersion)
    {
        // An older program is read again for the upgrader, which works on its
        // XML; the current slot keeps the upgraded program.
        auto program = XmlFromBinary(slot.data.getData(), slot.data.getSize());
        if (program == nullptr || m_pProgramUpgrader == nullptr
            || !m_pProgramUpgrader->UpgradeProgram(program.get(), iVersion, m_iProgramVersion))
        {
            Post(kiMessageInvalidData);
            return false;
        }
        // The upgraded element replaces the decoded program in any case; the current slot takes it
        // only when it serialises.
        pProgram = Decode(*program);
        juce::MemoryBlock block;
        if (XmlToBinary(*program, block))
        {
            ProgramSlot& current = m_vSlots[static_cast<size_t>(m_iCurrentProgram)];
            current.data = block;
            current.pDecoded = pProgram;
        }
    }
    // Read before the parameters had their present definitions: read again.
    const ParameterCounts counts = ReadParameterCounts();
    // Checks that the decoded program's counts and internal byte total match the present
    // definitions.
    if (!FitsParameters(*pProgram, counts))
        pProgram = Decode(slot.data);
    if (pProgram == nullptr || !ApplyDecoded(*pProgram, counts))
        return false;
    // A program that applied is unmodified; with bDiscardCompare the compare slot is emptied too.
    m_bModified = false;
    if (bDiscardCompare)
        EmptyCompareSlot();
    return true;
}

std::shared_ptr<const CProgramManager::DecodedProgram> CProgramManager::Decode(const juce::MemoryBlock& data)
{
    // Bytes that do not read as XML give null, which ApplySlot takes as a refusal without a
    // message.
    const auto program = XmlFromBinary(data.getData(), data.getSize());
    if (program == nullptr)
        return nullptr;
    return Decode(*program);
}

std::shared_ptr<const CProgramManager::DecodedProgram> CProgramManager::Decode(const juce::XmlElement& program)
{
    auto pDecoded = std::make_shared<DecodedProgram>();
    DecodedProgram& decoded = *pDecoded;
    decoded.bOurs = IsOurApplication(program);
    // Decoding never refuses: ownership, version, tag and parameters are only recorded here, for
    // ApplySlot and ApplyDecoded to judge.
    decoded.iVersion = ReadIntAttribute(program, "Version");
    decoded.bProgram = program.hasTagName("Program");
    CopyText(decoded.szName, program.getStringAttribute("Name"), 24);
    const juce::XmlElement* pParameters = program.getChildByName("Parameters");
    decoded.bHasParameters = pParameters != nullptr;
    if (pParameters == nullptr || m_pParameterManager == nullptr)
        return pDecoded;

    // Built once so that each of the parameters is a binary search instead of a walk over every
    // attribute.
    const CAttributeTable attributes(*pParameters);
    const int cExposed = m_pParameterManager->GetExposedParameterCount();
    const int cInternal = m_pParameterManager->GetInternalParameterCount();
    decoded.vExposed.resize(static_cast<size_t>(cExposed));
    decoded.bEveryExposed = true;
    for (int i = 0; i < cExposed + cInternal; ++i)
    {
        char szName[16] = {};
        m_pParameterManager->GetParameterName(i, szName);
        // An unnamed parameter is never looked up, so it always reads as missing.
        const juce::String* pstrText = szName[0] != '\0' ? attributes.Find(szName) : nullptr;
        if (i < cExposed)
        {
            // NaN marks an exposed value as missing; ApplyDecoded and bEveryExposed both rely on
            // that.
            const float fValue = pstrText != nullptr ? ReadUnitValue(*pstrText) : std::nanf("");
            decoded.vExposed[static_cast<size_t>(i)] = fValue;
            decoded.bEveryExposed = decoded.bEveryExposed && !std::isnan(fValue);
            continue;
        }
        const int cbData = m_pParameterManager->GetInternalParameterSize(i);
        const size_t iStart = decoded.vInternal.size();
        // Internal values are laid end to end in index order, each at its present size;
        // ApplyDecoded walks them in the same order.
        decoded.vInternal.resize(iStart + static_cast<size_t>(cbData));
        unsigned char* pbData = decoded.vInternal.data() + iStart;
        bool bFound = false;
        if (pstrText != nullptr)
        {
            if (cbData == 4)
            {
                const int32_t iValue = ReadInt(*pstrText);
                std::memcpy(pbData, &iValue, 4);
                bFound = true;
            }
            else
            {
                juce::MemoryBlock block;
                if (DecodeBlock(*pstrText, cbData, block))
                {
                    std::memcpy(pbData, block.getData(), static_cast<size_t>(cbData));
                    bFound = true;
                }
            }
        }
        // A missing or unreadable internal value takes the parameter's default.
        if (!bFound)
            m_pParameterManager->GetInternalParameterDefault(i, cbData, pbData);
    }
    return pDecoded;
}

CProgramManager::ParameterCounts CProgramManager::ReadParameterCounts()
{
    ParameterCounts counts;
    // Both counts in one call, so they belong to one definition of the parameters.
    if (m_pParameterManager != nullptr)
        m_pParameterManager->GetParameterCounts(&counts.cExposed, &counts.cInternal);
    return counts;
}

bool CProgramManager::FitsParameters(const DecodedProgram& program, const ParameterCounts& counts)
{
    // A program without "Parameters" is let through, so that ApplyDecoded refuses it and posts the
    // message.
    if (!program.bHasParameters || m_pParameterManager == nullptr)
        return true;
    const int cExposed = counts.cExposed;
    const int cInternal = counts.cInternal;
    size_t cbInternal = 0;
    for (int i = cExposed; i < cExposed + cInternal; ++i)
        cbInternal += static_cast<size_t>(m_pParameterManager->GetInternalParameterSize(i));
    // Example: a program decoded when there were 10 exposed parameters does not fit once there are
    // 12, and ApplySlot decodes it again.
    return program.vExposed.size() == static_cast<size_t>(cExposed) && program.vInternal.size() == cbInternal;
}

// The current slot takes the program's name even when its form then fails.
bool CProgramManager::ApplyDecoded(const DecodedProgram& program, const ParameterCounts& counts)
{
    // An element that is not a "Program" is refused before any name or value changes.
    if (!program.bProgram)
    {
        Post(kiMessageInvalidData);
        return false;
    }
    char* szCurrentName = m_vSlots[static_cast<size_t>(m_iCurrentProgram)].szName;
    SafeStringCopy(szCurrentName, program.szName, 24);
    // A program without parameters still leaves its name in the current slot.
    if (!program.bHasParameters)
    {
        Post(kiMessageInvalidData);
        return false;
    }

    if (m_pParameterManager != nullptr)
    {
        const int cExposed = counts.cExposed;
        const int cInternal = counts.cInternal;
        if (m_pHostNotifier != nullptr)
        {
            // A program that holds every value applies its own; one that
            // lacks some is completed with their defaults.
            const float* prgValues = program.vExposed.data();
            // With every value present the decoded array goes out as it is; only a program that
            // lacks some fills the store with defaults.
            if (!program.bEveryExposed)
            {
                // Sized when the store was made; only parameters defined
                // after that make it grow here.
                if (m_vExposedValues.size() != static_cast<size_t>(cExposed))
                    m_vExposedValues.resize(static_cast<size_t>(cExposed));
                for (int i = 0; i < cExposed; ++i)
                {
                    const float fValue = program.vExposed[static_cast<size_t>(i)];
                    m_vExposedValues[static_cast<size_t>(i)] =
                        std::isnan(fValue) ? m_pParameterManager->GetDefaultValue(i) : fValue;
                }
                prgValues = m_vExposedValues.data();
            }
            // All exposed values go to the host in one call.
            m_pHostNotifier->SetParametersNotifyingHost(prgValues, cExposed);
        }
        if (m_pInternalNotifier != nullptr)
        {
            const unsigned char* pbData = program.vInternal.data();
            for (int i = cExposed; i < cExposed + cInternal; ++i)
            {
                const int cbData = m_pParameterManager->GetInternalParameterSize(i);
                // Each internal value is sent at its present size, and pbData steps over exactly
                // that many bytes.
                m_pInternalNotifier->InternalParameterChanged(i, cbData, pbData, true, true);
                pbData += cbData;
            }
        }
    }

    if (m_pStateNotifier != nullptr)
        m_pStateNotifier->ProgramNameChanged(szCurrentName);
    return true;
}

float CProgramManager::ReadExposedValue(const juce::XmlElement& parameters, int iIndex)
{
    char szName[16] = {};
    // Needs a parameter manager; ToggleCompare checks for one before calling.
    m_pParameterManager->GetParameterName(iIndex, szName);
    // A value that is missing or not a number takes the default.
    const float fValue = szName[0] != '\0' && parameters.hasAttribute(szName)
                           ? ReadUnitValue(parameters.getStringAttribute(szName))
                           : std::nanf("");
    return std::isnan(fValue) ? m_pParameterManager->GetDefaultValue(iIndex) : fValue;
}

// The previous slot is held only while the current data is unapplied: a
// program change on the audio thread usually finds nothing to forget.
void CProgramManager::ForgetPreviousCurrentData()
{
    if (!m_bCurrentDataUnapplied)
        return;
    m_PreviousCurrent = ProgramSlot();
    m_bCurrentDataUnapplied = false;
}

// A program change on the audio thread empties the slot too: its program
// moves to the retired slot, empty whenever the compare slot is full, so
// nothing is freed here.
void CProgramManager::EmptyCompareSlot()
{
    if (m_CompareSlot.data.isEmpty() && m_CompareSlot.pDecoded == nullptr)
        return;
    // The program moves to the retired slot by swapping, so nothing is freed here; ToggleCompare
    // empties the retired slot later.
    m_RetiredCompare.data.swapWith(m_CompareSlot.data);
    m_RetiredCompare.pDecoded.swap(m_CompareSlot.pDecoded);
    m_CompareSlot.data.reset();
    m_CompareSlot.pDecoded.reset();
    m_CompareSlot.szName[0] = '\0';
}

void CProgramManager::Post(int iId)
{
    // With no error reporter a message is dropped.
    if (m_pErrorReporter != nullptr)
        m_pErrorReporter->Post(iId);
}

bool CProgramManager::IsOurApplication(const juce::XmlElement& element)
{
    // The application name is compared without regard to case.
    return element.getStringAttribute("Application").equalsIgnoreCase(juce::String(g_ProductIdentity.szName));
}
