// The product's programs: a fixed number of slots holding serialised Program
// elements, the current program, a compare slot for the "A | B" toggle, the
// last bank and program file names and a modified mark; reads and writes
// the Program and Bank XML forms. A slot keeps, beside its bytes, the values
// its program applies, read when the bytes are set: selecting a program (a
// MIDI program change on the audio thread among others) applies them without
// reading XML.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class CParameterManager;
class CPendingMessage;
class IHostParameterChangeNotifier;
class IInternalParameterChangeNotifier;
class IProgramUpgrader;
class IStateChangeNotifier;

class CProgramManager
{
public:
    CProgramManager();
    ~CProgramManager();

    bool Initialise(int cPrograms, CParameterManager* pParameterManager, IHostParameterChangeNotifier* pHostNotifier,
                    IInternalParameterChangeNotifier* pInternalNotifier, IStateChangeNotifier* pStateNotifier,
                    IProgramUpgrader* pProgramUpgrader, CPendingMessage* pErrorReporter);
    void SetProgramVersion(int iVersion);

    // The store's recursive lock, held by callers around compound operations;
    // TryLock takes it only when no other thread holds it.
    void Lock();
    bool TryLock();
    void Unlock();

    int GetProgramCount() const;
    int GetCurrentProgram() const;
    // The slot being left takes back its stored name (RestoreCurrentProgramName).
    bool SelectProgram(int iIndex);
    void GetProgramName(int iIndex, char szName[24]);
    void GetCurrentProgramName(char szName[24]);
    bool SetProgramName(int iIndex, const char* szName);
    // The current slot's name becomes the one its stored program holds; false,
    // with nothing changed, when the slot holds no program of this product.
    bool RestoreCurrentProgramName();

    bool SetCurrentProgramData(int cbData, const void* pData);
    // The current slot's blob itself, not a copy.
    bool GetCurrentProgramData(int* pcbData, const void** ppData);

    void GetBankFileName(char szFileName[256]);
    void SetBankFileName(const char* szFileName);
    void GetProgramFileName(char szFileName[256]);
    void SetProgramFileName(const char* szFileName);

    void SetModified();
    bool IsModified() const;

    bool StoreCurrentProgram(bool bDiscardCompare);
    // New blobs allocated with malloc; the caller frees them.
    bool GetProgramData(int* pcbData, void** ppData);
    bool GetBankData(int* pcbData, void** ppData);

    bool ApplyProgram(int iSlot, bool bDiscardCompare);
    bool ApplyCurrentProgram(bool bDiscardCompare);
    bool LoadBank(int cbData, const void* pData);
    bool ResetParameters();
    bool ToggleCompare();

    // A normalised value as program XML writes it: nine significant digits.
    static juce::String FormatValue(float fValue);

private:
    // What applying a program does, read from its XML once: the checks of its
    // origin, version and form, its name and the value of every parameter.
    struct DecodedProgram
    {
        bool bOurs = false;
        int iVersion = 0;
        // Its root is a Program element.
        bool bProgram = false;
        // The name as the slot keeps it.
        char szName[24] = {};
        bool bHasParameters = false;
        // Each exposed parameter's value; NaN where the program holds none
        // that reads, so the parameter's default applies.
        std::vector<float> vExposed;
        // No value of vExposed is NaN: the values apply as they stand.
        bool bEveryExposed = false;
        // The internal parameters' blocks one after another, each of its
        // parameter's size, its default where the program holds none that
        // reads.
        std::vector<unsigned char> vInternal;
    };

    struct ProgramSlot
    {
        ProgramSlot() = default;
        ProgramSlot(const ProgramSlot&) = default;
        ProgramSlot(ProgramSlot&&) = default;
        // JUCE's copy of a block copies from a null pointer when the block is
        // empty: an empty slot is copied by emptying the destination.
        ProgramSlot& operator=(const ProgramSlot& other);
        ProgramSlot& operator=(ProgramSlot&&) = default;

        char szName[24] = {};
        juce::MemoryBlock data;
        // The program of data as read when data was set; null when data does
        // not read as XML (an empty slot too).
        std::shared_ptr<const DecodedProgram> pDecoded;
    };

    std::unique_ptr<juce::XmlElement> CreateProgramElement(const char* szName, bool bDefaults);
    bool SerialiseCurrentProgram(ProgramSlot& slot);
    bool ApplySlot(const ProgramSlot& slot, bool bDiscardCompare);
    // The program read from a parsed element or from a slot's bytes (null
    // when they do not read as XML), against the parameters' definitions.
    std::shared_ptr<const DecodedProgram> Decode(const juce::XmlElement& program);
    std::shared_ptr<const DecodedProgram> Decode(const juce::MemoryBlock& data);
    // The parameters defined now, read once for everything that applies a
    // program (on the audio thread too): each read takes the parameters' lock.
    struct ParameterCounts
    {
        int cExposed = 0;
        int cInternal = 0;
    };
    ParameterCounts ReadParameterCounts();
    // Whether a program was read against the parameters defined now.
    bool FitsParameters(const DecodedProgram& program, const ParameterCounts& counts);
    bool ApplyDecoded(const DecodedProgram& program, const ParameterCounts& counts);
    float ReadExposedValue(const juce::XmlElement& parameters, int iIndex);
    void ForgetPreviousCurrentData();
    void EmptyCompareSlot();
    void Post(int iId);
    static bool IsOurApplication(const juce::XmlElement& element);

    int m_cPrograms = 0;
    std::vector<ProgramSlot> m_vSlots;
    ProgramSlot m_CompareSlot;
    // The compare slot's program as emptying it left it, kept until the next
    // toggle so that a program change on the audio thread frees nothing.
    ProgramSlot m_RetiredCompare;
    // The current slot as it was before SetCurrentProgramData replaced its
    // blob, kept until the new blob has been applied once: a refused one is
    // replaced by it.
    ProgramSlot m_PreviousCurrent;
    bool m_bCurrentDataUnapplied = false;
    CParameterManager* m_pParameterManager = nullptr;
    // The values a program applies, its missing ones as their defaults.
    std::vector<float> m_vExposedValues;
    IHostParameterChangeNotifier* m_pHostNotifier = nullptr;
    IInternalParameterChangeNotifier* m_pInternalNotifier = nullptr;
    IStateChangeNotifier* m_pStateNotifier = nullptr;
    IProgramUpgrader* m_pProgramUpgrader = nullptr;
    std::atomic<int> m_iCurrentProgram{0};
    char m_szBankFileName[256] = {};
    char m_szProgramFileName[256] = {};
    juce::CriticalSection m_Lock;
    CPendingMessage* m_pErrorReporter = nullptr;
    // Read and set by the parameter listener under the parameter manager's
    // lock, so it never takes the store's lock.
    std::atomic<bool> m_bModified{false};
    const int m_iBankVersion = 1;
    int m_iProgramVersion = 1;
};
