/*
 * Holds every parameter behind one critical section. Exposed parameters, at indices from 0 up to
 * the exposed count, carry a normalised value in [0, 1], a display curve for their text and a
 * process curve for the listener; internal parameters after them carry byte blocks. Initialise
 * must succeed before any setter or getter finds an index valid. Values enter through
 * SetParameterValue, SetParameterValues, SetDisplayValue or text read by ReadValueText, pass
 * StoreValue's clamp and change test, and reach the listener through Announce or
 * ParametersChanged. A value set while the lock is busy is parked in an atomic slot and applied by
 * whichever caller next holds the lock.
 */
#include "qel/state/CParameterManager.h"

#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IParameterValueDescriber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace
{
// 1/3 in single precision, widened: the exponent of the cube-root curve.
const double kdOneThird = static_cast<double>(1.0f / 3.0f);
// The prefix a negative value rounded to zero shows; it is compared only as far as the number's
// decimals reach.
const char kszNegativeZero[] = "-0.000000000000000000000000";
// Floats tried on each side of a value read from a text that does not show
// that text.
const int kcNeighbourFloats = 4;

// A value that rounds to zero from below would read "-0.00": drop the sign.
void DropNegativeZero(char* szText, int cDecimals)
{
    const int cchText = static_cast<int>(std::strlen(szText));
    // A text of two characters or fewer is left as it is.
    if (cchText <= 2)
        return;
    // Compares the sign, the zero, the point and cDecimals digits, limited by the text's length
    // and by the pattern's array. With 2 decimals, "-0.00kHz" compares 5 characters and matches;
    // the shift that follows also moves the terminator and leaves "0.00kHz".
    const int cchCompare = std::min(std::min(cDecimals + 3, cchText), 28);
    if (cchCompare > 0 && std::strncmp(szText, kszNegativeZero, static_cast<size_t>(cchCompare)) == 0)
        std::memmove(szText, szText + 1, static_cast<size_t>(cchText));
}

// The curves whose texts are numbers with decimals and a unit.
bool ShowsNumber(ScaleType st)
{
    switch (st)
    {
    case st_linear:
    case st_squared:
    case st_squareroot:
    case st_cubed:
    case st_cuberoot:
    case st_logarithm:
        return true;
    default:
        return false;
    }
}

bool IsBlank(char ch)
{
    // Only these four characters count as white space when trimming.
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// The text without white space at either end.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Names and units are read without regard to the case of their letters.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char chA, char chB) {
               return std::tolower(static_cast<unsigned char>(chA)) == std::tolower(static_cast<unsigned char>(chB));
           });
}

// A number with or without a sign, then the unit or nothing, white space
// around either; any number, in range or not.
bool ParseNumber(std::string_view text, std::string_view unit, float* pfNumber)
{
    text = Trimmed(text);
    // The unit is stripped only when something stands before it, so a text that is just the unit
    // is not read as an empty number. With unit "hz", "5 Hz" leaves "5".
    if (!unit.empty() && text.size() > unit.size() && SameIgnoringCase(text.substr(text.size() - unit.size()), unit))
        text = Trimmed(text.substr(0, text.size() - unit.size()));
    // std::from_chars accepts a leading minus but not a plus, so a plus is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float fNumber = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), fNumber);
    // The whole remaining text must be the number. Infinities and NaN, which from_chars can also
    // read, are refused.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(fNumber))
        return false;
    *pfNumber = fNumber;
    return true;
}
}

CParameterManager::CParameterManager() = default;

CParameterManager::~CParameterManager() = default;

void CParameterManager::SetParameterChangeListener(IParameterChangeListener* pListener)
{
    m_pListener = pListener;
}

void CParameterManager::SetParameterValueDescriber(IParameterValueDescriber* pDescriber)
{
    m_pDescriber = pDescriber;
}

void CParameterManager::SetInternalParameterChangeNotifier(IInternalParameterChangeNotifier* pNotifier)
{
    m_pInternalNotifier = pNotifier;
}

bool CParameterManager::Initialise(int cExposed, int cInternal)
{
    const juce::ScopedLock lock(m_Lock);
    // A second call is refused once parameters exist. A call with no parameters at all returns
    // true and leaves the counts at zero, so Initialise may be called again.
    if (m_cTotalParameters != 0 || cExposed < 0 || cInternal < 0)
        return false;
    const int cTotal = cExposed + cInternal;
    if (cTotal == 0)
        return true;
    const auto cExposedValues = static_cast<size_t>(cExposed);
    // The per-value arrays have one entry per exposed parameter; internal parameters live only in
    // m_prgParameters.
    m_prgParameters.reset(new (std::nothrow) ParameterRecord[static_cast<size_t>(cTotal)]());
    m_prgfValues.reset(new (std::nothrow) float[cExposedValues]());
    m_prgbValueSet.reset(new (std::nothrow) bool[cExposedValues]());
    m_prgProcess.reset(new (std::nothrow) ProcessCurve[cExposedValues]());
    m_prgChanges.reset(new (std::nothrow) ChangedParameter[cExposedValues]());
    m_prgfHandedOver.reset(new (std::nothrow) std::atomic<float>[cExposedValues]);
    // On a failed allocation the counts stay zero, so every index check fails and a later call may
    // try again.
    if (m_prgParameters == nullptr
        || (cExposed > 0
            && (m_prgfValues == nullptr || m_prgbValueSet == nullptr || m_prgProcess == nullptr
                || m_prgChanges == nullptr || m_prgfHandedOver == nullptr)))
        return false;
    for (size_t i = 0; i < cExposedValues; ++i)
        m_prgfHandedOver[i].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    for (int i = 0; i < cExposed; ++i)
    {
        ParameterRecord& record = m_prgParameters[i];
        // Exposed parameters start with a linear display whose maximum is 1.
        record.stDisplay = st_linear;
        record.fDisplayMax = 1.0f;
    }
    m_cExposedParameters = cExposed;
    m_cInternalParameters = cInternal;
    m_cTotalParameters = cTotal;
    return true;
}

bool CParameterManager::SetParameterName(int iIndex, const char* szName)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsAny(iIndex) || szName == nullptr)
        return false;
    // Checked only in debug builds: a name of 1 to 15 letters or digits.
    jassert(ValidateParameterName(szName));
    SafeStringCopy(m_prgParameters[iIndex].szName, szName, 16);
    return true;
}

bool CParameterManager::SetParameterProcess(int iIndex, ScaleType stProcess, float fMin, float fMax)
{
    const juce::ScopedLock lock(m_Lock);
    // The process curve feeds ReadChange, which has no st_described case, so that curve is refused
    // here.
    if (!IsExposed(iIndex) || stProcess == st_described)
        return false;
    m_prgProcess[iIndex] = {stProcess, fMin, fMax};
    return true;
}

bool CParameterManager::SetParameterDisplay(int iIndex, ScaleType stDisplay, float fMin, float fMax, int cDecimals,
                                            const char* szUnit)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex))
        return false;
    ParameterRecord& record = m_prgParameters[iIndex];
    record.stDisplay = stDisplay;
    record.fDisplayMin = fMin;
    record.fDisplayMax = fMax;
    record.cDecimals = cDecimals;
    // A null unit keeps the unit already set.
    if (szUnit != nullptr)
        SafeStringCopy(record.szUnit, szUnit, 8);
    return true;
}

bool CParameterManager::SetDefaultValue(int iIndex, float fDefault)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex))
        return false;
    m_prgParameters[iIndex].fDefault = fDefault;
    return true;
}

bool CParameterManager::SetInternalParameterSize(int iIndex, int cbData, const void* pDefault, int cbDefault)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsInternal(iIndex) || cbData < 0 || cbDefault < 0 || (cbDefault > 0 && pDefault == nullptr))
        return false;
    ParameterRecord& record = m_prgParameters[iIndex];
    try
    {
        const auto* pbDefault = static_cast<const unsigned char*>(pDefault);
        std::vector<unsigned char> vDefault(pbDefault, pbDefault + cbDefault);
        std::vector<unsigned char> vData(static_cast<size_t>(cbData), 0);
        // The default becomes the starting data only when its size matches; otherwise the data
        // starts as cbData zero bytes. Both vectors are built before either swap, so a failed
        // allocation leaves the record as it was.
        if (cbDefault == cbData && cbData > 0)
            vData = vDefault;
        record.vData.swap(vData);
        record.vDataDefault.swap(vDefault);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

int CParameterManager::GetExposedParameterCount()
{
    const juce::ScopedLock lock(m_Lock);
    return m_cExposedParameters;
}

int CParameterManager::GetInternalParameterCount()
{
    const juce::ScopedLock lock(m_Lock);
    return m_cInternalParameters;
}

void CParameterManager::GetParameterCounts(int* pcExposed, int* pcInternal)
{
    // Both counts are read under one hold of the lock.
    const juce::ScopedLock lock(m_Lock);
    *pcExposed = m_cExposedParameters;
    *pcInternal = m_cInternalParameters;
}

void CParameterManager::GetParameterName(int iIndex, char szName[16])
{
    const juce::ScopedLock lock(m_Lock);
    if (IsAny(iIndex))
        SafeStringCopy(szName, m_prgParameters[iIndex].szName, 16);
}

void CParameterManager::GetParameterUnit(int iIndex, char szUnit[8])
{
    const juce::ScopedLock lock(m_Lock);
    if (IsAny(iIndex))
        SafeStringCopy(szUnit, m_prgParameters[iIndex].szUnit, 8);
}

void CParameterManager::GetParameterLabel(int iIndex, char szLabel[8])
{
    const juce::ScopedLock lock(m_Lock);
    // Numeric curves already append the unit to their text, so their label is empty; other curves
    // show the unit as the label.
    if (IsExposed(iIndex))
        SafeStringCopy(szLabel, ShowsNumber(m_prgParameters[iIndex].stDisplay) ? "" : m_prgParameters[iIndex].szUnit, 8);
}

void CParameterManager::GetParameterCurveName(int iIndex, char szName[32])
{
    const juce::ScopedLock lock(m_Lock);
    // This is the name of the display curve, not of the process curve.
    if (IsAny(iIndex))
        SafeStringCopy(szName, GetCurveName(m_prgParameters[iIndex].stDisplay), 32);
}

float CParameterManager::GetNormalisedValue(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    return IsExposed(iIndex) ? m_prgfValues[iIndex] : 0.0f;
}

float CParameterManager::GetDefaultValue(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    return IsExposed(iIndex) ? m_prgParameters[iIndex].fDefault : 0.0f;
}

float CParameterManager::GetDisplayMinimum(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    return IsExposed(iIndex) ? m_prgParameters[iIndex].fDisplayMin : 0.0f;
}

float CParameterManager::GetDisplayMaximum(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    return IsExposed(iIndex) ? m_prgParameters[iIndex].fDisplayMax : 0.0f;
}

float CParameterManager::GetDisplayValue(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex))
        return 0.0f;
    const ParameterRecord& record = m_prgParameters[iIndex];
    // The stored normalised value goes through the display curve and range; an enum gives the step
    // number itself.
    return ApplyCurve(record.stDisplay, m_prgfValues[iIndex], record.fDisplayMin, record.fDisplayMax);
}

float CParameterManager::GetDefaultDisplayValue(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex))
        return 0.0f;
    const ParameterRecord& record = m_prgParameters[iIndex];
    return ApplyCurve(record.stDisplay, record.fDefault, record.fDisplayMin, record.fDisplayMax);
}

int CParameterManager::GetEnumValueCount(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex) || m_prgParameters[iIndex].stDisplay != st_enum)
        return 0;
    const ParameterRecord& record = m_prgParameters[iIndex];
    // A display range of 0 to 4 gives 5 values, both truncated ends included.
    return TruncateToInt(record.fDisplayMax - record.fDisplayMin) + 1;
}

void CParameterManager::GetParameterText(int iIndex, char szText[16])
{
    const juce::ScopedLock lock(m_Lock);
    if (IsExposed(iIndex) && szText != nullptr)
        WriteText(iIndex, m_prgfValues[iIndex], szText);
}

void CParameterManager::GetValueText(int iIndex, float fValue, char szText[16])
{
    const juce::ScopedLock lock(m_Lock);
    // A NaN is ignored and any other value is clamped first, because WriteText expects [0, 1].
    if (IsExposed(iIndex) && szText != nullptr && !std::isnan(fValue))
        WriteText(iIndex, std::clamp(fValue, 0.0f, 1.0f), szText);
}

bool CParameterManager::ReadValueText(int iIndex, const char* szText, float* pfValue)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex) || szText == nullptr || pfValue == nullptr)
        return false;
    const ParameterRecord& record = m_prgParameters[iIndex];
    if (ShowsNumber(record.stDisplay))
    {
        float fDisplay = 0.0f;
        // The typed number is clamped into the display range: with a range of 0 to 10, "12" reads
        // as 10.
        if (!ReadNumber(record, szText, &fDisplay))
            return false;
        char szShown[16] = {};
        // The clamped number is written back in the parameter's own form. The search below looks
        // for a value that shows exactly that text.
        WriteNumber(record, fDisplay, szShown);
        *pfValue = FindValueShowing(iIndex, DisplayToNormalised(record, fDisplay), szShown);
        return true;
    }
    if (record.stDisplay == st_enum || record.stDisplay == st_described)
        return ReadDescribed(iIndex, szText, pfValue);
    return false;
}

// Call with the lock held; fValue in [0, 1].
void CParameterManager::WriteText(int iIndex, float fValue, char szText[16])
{
    const ParameterRecord& record = m_prgParameters[iIndex];
    const float fDisplay = ApplyCurve(record.stDisplay, fValue, record.fDisplayMin, record.fDisplayMax);
    if (ShowsNumber(record.stDisplay))
    {
        WriteNumber(record, fDisplay, szText);
        return;
    }
    switch (record.stDisplay)
    {
    case st_enum:
        // An enum shows the describer's text for the step of the normalised value, while
        // st_described shows the text for the display value cut to an integer.
        if (m_pDescriber != nullptr)
            m_pDescriber->DescribeValue(
                iIndex, NormalisedToStep(fValue, TruncateToInt(record.fDisplayMin), TruncateToInt(record.fDisplayMax)),
                szText);
        break;
    case st_described:
        if (m_pDescriber != nullptr)
            m_pDescriber->DescribeValue(iIndex, TruncateToInt(fDisplay), szText);
        break;
    default:
        return;
    }
    // Also applied to describer texts, which may be numbers.
    DropNegativeZero(szText, record.cDecimals);
}

// The number with the record's decimals (whole numbers cut toward zero) and
// its unit.
void CParameterManager::WriteNumber(const ParameterRecord& record, float fDisplay, char szText[16]) const
{
    const juce::String strNumber = record.cDecimals != 0 ? juce::String(fDisplay, record.cDecimals)
                                                         : juce::String(TruncateToInt(fDisplay));
    // The unit follows the number with no space between them.
    SafeStringCopy(szText, (strNumber + juce::String::fromUTF8(record.szUnit)).toRawUTF8(), 16);
    DropNegativeZero(szText, record.cDecimals);
}

// A number, then the unit or nothing; held within the display range.
bool CParameterManager::ReadNumber(const ParameterRecord& record, const char* szText, float* pfDisplay) const
{
    float fNumber = 0.0f;
    if (!ParseNumber(szText, record.szUnit, &fNumber))
        return false;
    *pfDisplay = std::clamp(fNumber, std::min(record.fDisplayMin, record.fDisplayMax),
                            std::max(record.fDisplayMin, record.fDisplayMax));
    return true;
}

// The step or described integer whose text this is, the describer's plain
// text being what the value shows: a value's name, plain or as displayed, in
// any case; or, where the values are named by numbers, a number with or
// without the unit, which takes the value of the nearest number (so a number
// beyond the range takes its end).
bool CParameterManager::ReadDescribed(int iIndex, const char* szText, float* pfValue)
{
    const std::string_view text = Trimmed(szText);
    const ParameterRecord& record = m_prgParameters[iIndex];
    if (text.empty() || m_pDescriber == nullptr)
        return false;
    float fTyped = 0.0f;
    const bool bTypedNumber = ParseNumber(text, record.szUnit, &fTyped);
    const int iMin = TruncateToInt(record.fDisplayMin);
    const int iMax = TruncateToInt(record.fDisplayMax);
    bool bFound = false;
    int iFound = 0;
    float fNearest = 0.0f;
    // The counter is long long, so that stepping past an iMax of INT_MAX ends the loop instead of
    // overflowing. A value whose plain text is empty is skipped.
    for (long long nValue = std::min(iMin, iMax); nValue <= std::max(iMin, iMax); ++nValue)
    {
        const int iValue = static_cast<int>(nValue);
        char szPlain[16] = {};
        char szShown[16] = {};
        m_pDescriber->DescribeValue(iIndex, iValue, szPlain);
        m_pDescriber->DescribeDisplayValue(iIndex, iValue, szShown);
        if (szPlain[0] == '\0')
            continue;
        // A name match wins at once and ends the search, even over a nearer number found earlier.
        if (SameIgnoringCase(text, szPlain) || SameIgnoringCase(text, szShown))
        {
            bFound = true;
            iFound = iValue;
            break;
        }
        float fNamed = 0.0f;
        // For a typed number, every value whose plain text is a number competes on distance, and
        // the strict less-than keeps the first of equal distances. With names "1", "2" and "4", a
        // typed 3 picks "2".
        if (bTypedNumber && ParseNumber(szPlain, {}, &fNamed)
            && (!bFound || std::abs(fNamed - fTyped) < std::abs(fNearest - fTyped)))
        {
            bFound = true;
            iFound = iValue;
            fNearest = fNamed;
        }
    }
    if (!bFound)
        return false;
    char szPlain[16] = {};
    m_pDescriber->DescribeValue(iIndex, iFound, szPlain);
    // A described value is a whole display value on a straight line.
    const float fValue = record.stDisplay == st_enum ? StepToNormalised(iFound, iMin, iMax)
                                                     : DisplayToNormalised(record, static_cast<float>(iFound));
    // The describer's text gets the same sign handling that WriteText applies, so the texts
    // compared in FindValueShowing can match.
    DropNegativeZero(szPlain, record.cDecimals);
    *pfValue = FindValueShowing(iIndex, fValue, szPlain);
    return true;
}

// Curves and their inverse meet only within rounding, and a text cut to whole
// numbers then shows one less: the value read is moved to the nearest float
// that shows the text, when there is one.
float CParameterManager::FindValueShowing(int iIndex, float fValue, const char* szText)
{
    // WriteText reads the records, so this runs with the lock held.
    const auto shows = [&](float fCandidate) {
        char szShown[16] = {};
        WriteText(iIndex, fCandidate, szShown);
        return std::strcmp(szShown, szText) == 0;
    };
    if (shows(fValue))
        return fValue;
    float fUp = fValue;
    float fDown = fValue;
    // Up to four floats above and below are tried in turn, upward first, and any outside [0, 1] is
    // skipped. When none shows the text, the computed value stands.
    for (int i = 0; i < kcNeighbourFloats; ++i)
    {
        fUp = std::nextafter(fUp, 2.0f);
        if (fUp <= 1.0f && shows(fUp))
            return fUp;
        fDown = std::nextafter(fDown, -1.0f);
        if (fDown >= 0.0f && shows(fDown))
            return fDown;
    }
    return fValue;
}

void CParameterManager::Lock()
{
    m_Lock.enter();
}

void CParameterManager::Unlock()
{
    // Values handed over while the lock was held are applied before it is let go, so a non-waiting
    // setter that found the lock busy is not lost.
    StoreHandedOverLocked();
    m_Lock.exit();
}

void CParameterManager::SetParameterValue(int iSampleOffset, int iIndex, float fValue)
{
    const juce::ScopedLock lock(m_Lock);
    if (StoreValue(iIndex, fValue))
        Announce(iSampleOffset, iIndex);
    // Values parked while another caller held the lock are applied before this hold ends.
    StoreHandedOverLocked();
}

// With the lock busy, the value is published and the lock tried once more: a
// holder that lets the lock go after that try finds the value, and one that
// looked before it was published has let go for the second try or, at the
// latest, for the next block's StoreHandedOverValues.
void CParameterManager::SetParameterValueWithoutWaiting(int iSampleOffset, int iIndex, float fValue)
{
    // With the lock free, earlier parked values are applied first, so this newer value is stored
    // after them and wins for its index.
    if (m_Lock.tryEnter())
    {
        StoreHandedOverLocked();
        if (StoreValue(iIndex, fValue))
            Announce(iSampleOffset, iIndex);
        m_Lock.exit();
        return;
    }
    if (!IsExposed(iIndex) || std::isnan(fValue))
        return;
    // Only the last parked value per parameter is kept; a later one replaces an earlier one not
    // yet applied.
    m_prgfHandedOver[iIndex].store(fValue);
    m_bHandedOver.store(true);
    StoreHandedOverValues();
}

void CParameterManager::StoreHandedOverValues()
{
    if (!m_bHandedOver.load() || !m_Lock.tryEnter())
        return;
    StoreHandedOverLocked();
    m_Lock.exit();
}

void CParameterManager::StoreHandedOverLocked()
{
    // Read before it is cleared, so that a setter with nothing handed over
    // takes no locked instruction.
    if (!m_bHandedOver.load() || !m_bHandedOver.exchange(false))
        return;
    // Parked values are announced with sample offset 0, because their own offset is not kept.
    for (int i = 0; i < m_cExposedParameters; ++i)
    {
        // The exchange empties each slot as it is read. A value parked after the flag was cleared
        // sets the flag again and is taken on the next pass.
        const float fValue = m_prgfHandedOver[i].exchange(std::numeric_limits<float>::quiet_NaN());
        if (!std::isnan(fValue) && StoreValue(i, fValue))
            Announce(0, i);
    }
}

void CParameterManager::SetParameterValues(int iSampleOffset, const float* prgValues, int cValues)
{
    const juce::ScopedLock lock(m_Lock);
    // Values beyond the exposed count are ignored, and a negative count sets nothing.
    const int cSet = std::min(cValues, m_cExposedParameters);
    int cChanges = 0;
    // Changes are gathered only when a listener is set. They go into m_prgChanges, which has one
    // slot per exposed parameter; that is enough because each index adds at most one change. They
    // then go out in a single ParametersChanged call.
    for (int i = 0; i < cSet; ++i)
        if (StoreValue(i, prgValues[i]) && m_pListener != nullptr && ReadChange(i, m_prgChanges[cChanges]))
            ++cChanges;
    if (cChanges > 0)
        m_pListener->ParametersChanged(iSampleOffset, m_prgChanges.get(), cChanges);
    StoreHandedOverLocked();
}

bool CParameterManager::StoreValue(int iIndex, float fValue)
{
    if (!IsExposed(iIndex) || std::isnan(fValue))
        return false;
    // Clamps to [0, 1]; NaN was refused above.
    if (fValue < 0.0f)
        fValue = 0.0f;
    if (fValue > 1.0f)
        fValue = 1.0f;

    float& fStored = m_prgfValues[iIndex];
    // The first value stored for a parameter is always announced, even when it equals the zero it
    // started with.
    if (m_prgbValueSet[iIndex])
    {
        if (fValue == fStored)
            return false;
        // Within one step of a stepped parameter the process would receive
        // the same value again: keep the new position, announce nothing.
        const ProcessCurve& process = m_prgProcess[iIndex];
        if (process.st == st_enum)
        {
            const int iMin = TruncateToInt(process.fMin);
            const int iMax = TruncateToInt(process.fMax);
            if (NormalisedToStep(fStored, iMin, iMax) == NormalisedToStep(fValue, iMin, iMax))
            {
                fStored = fValue;
                return false;
            }
        }
    }
    m_prgbValueSet[iIndex] = true;
    fStored = fValue;
    return true;
}

void CParameterManager::SetDisplayValue(int iSampleOffset, int iIndex, float fDisplayValue)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsExposed(iIndex) || std::isnan(fDisplayValue))
        return;
    const ParameterRecord& record = m_prgParameters[iIndex];
    const float fRange = record.fDisplayMax - record.fDisplayMin;
    // An empty or NaN range ignores the call, rather than setting the value to 0 as
    // DisplayToNormalised would.
    if (fRange == 0.0f || std::isnan(fRange))
        return;
    // The critical section is re-entrant, so SetParameterValue takes the lock this call already
    // holds.
    SetParameterValue(iSampleOffset, iIndex, DisplayToNormalised(record, fDisplayValue));
}

// The inverse of the display curve, in [0, 1]; 0 for an empty range.
float CParameterManager::DisplayToNormalised(const ParameterRecord& record, float fDisplay) const
{
    const float fRange = record.fDisplayMax - record.fDisplayMin;
    if (fRange == 0.0f || std::isnan(fRange))
        return 0.0f;
    // Example: a squared display over 0 to 100 with display value 25 gives x = 0.25 and a
    // normalised 0.5, which ApplyCurve maps back to 25. A range whose maximum lies below its
    // minimum still gives x in [0, 1].
    float x = (fDisplay - record.fDisplayMin) / fRange;
    // Clamped first: the root curves have no real inverse outside [0, 1].
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    // Logarithm and every other curve fall to the default and invert as straight lines, matching
    // ApplyCurve.
    switch (record.stDisplay)
    {
    case st_squared:
        return static_cast<float>(std::pow(static_cast<double>(x), 0.5));
    case st_cubed:
        return static_cast<float>(std::pow(static_cast<double>(x), kdOneThird));
    case st_squareroot:
        return x * x;
    case st_cuberoot:
        return x * x * x;
    default:
        return x;
    }
}

int CParameterManager::GetInternalParameterSize(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    return IsInternal(iIndex) ? static_cast<int>(m_prgParameters[iIndex].vData.size()) : 0;
}

const void* CParameterManager::GetInternalParameterData(int iIndex)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsInternal(iIndex) || m_prgParameters[iIndex].vData.empty())
        return nullptr;
    return m_prgParameters[iIndex].vData.data();
}

bool CParameterManager::GetInternalParameterDefault(int iIndex, int cbData, void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsInternal(iIndex) || cbData < 0 || (cbData > 0 && pData == nullptr))
        return false;
    const std::vector<unsigned char>& vDefault = m_prgParameters[iIndex].vDataDefault;
    // With no default stored, any requested size is filled with zeros; otherwise the size must
    // match exactly.
    if (vDefault.empty())
    {
        if (cbData > 0)
            std::memset(pData, 0, static_cast<size_t>(cbData));
        return true;
    }
    if (static_cast<size_t>(cbData) != vDefault.size())
        return false;
    std::memcpy(pData, vDefault.data(), vDefault.size());
    return true;
}

bool CParameterManager::SetInternalParameterValue(int iIndex, int cbData, const void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    // Only the whole block can be set, and its size must equal the one given to
    // SetInternalParameterSize, so a parameter of size 0 cannot be set.
    if (!IsInternal(iIndex) || cbData <= 0 || pData == nullptr)
        return false;
    std::vector<unsigned char>& vData = m_prgParameters[iIndex].vData;
    if (static_cast<size_t>(cbData) != vData.size())
        return false;
    std::memcpy(vData.data(), pData, vData.size());
    return true;
}

float CParameterManager::GetParameterValue(int iIndex)
{
    return GetNormalisedValue(iIndex);
}

bool CParameterManager::GetInternalParameterValue(int iIndex, int cbData, void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    if (!IsInternal(iIndex) || cbData < 0 || pData == nullptr)
        return false;
    const std::vector<unsigned char>& vData = m_prgParameters[iIndex].vData;
    // The size must match exactly; an empty block succeeds with cbData 0 and copies nothing.
    if (static_cast<size_t>(cbData) != vData.size())
        return false;
    if (!vData.empty())
        std::memcpy(pData, vData.data(), vData.size());
    return true;
}

bool CParameterManager::ValidateParameterName(const char* szName)
{
    if (szName == nullptr || szName[0] == '\0')
        return false;
    int i = 0;
    for (; szName[i] != '\0'; ++i)
        if (!std::isalnum(static_cast<unsigned char>(szName[i])))
            return false;
    // At most 15 characters, which leaves room for the terminator in the 16-byte name.
    return i < 16;
}

const char* CParameterManager::GetCurveName(ScaleType st)
{
    switch (st)
    {
    case st_linear: return "linear";
    case st_squared: return "squared";
    case st_squareroot: return "squareroot";
    case st_cubed: return "cubed";
    case st_cuberoot: return "cuberoot";
    case st_enum: return "enum";
    case st_logarithm: return "logarithm";
    case st_described: return "described";
    default: return "null";
    }
}

float CParameterManager::ApplyCurve(ScaleType st, float fValue, float fMin, float fMax)
{
    // An enum returns the step number itself, not scaled into the range; logarithm and described
    // are straight lines. Example: cubed over 0 to 8 maps 0.5 to 0.125 × 8 = 1.
    float f;
    switch (st)
    {
    case st_linear:
    case st_logarithm:
    case st_described:
        f = fValue;
        break;
    case st_squared:
        f = fValue * fValue;
        break;
    case st_squareroot:
        f = static_cast<float>(std::pow(static_cast<double>(fValue), 0.5));
        break;
    case st_cubed:
        f = fValue * fValue * fValue;
        break;
    case st_cuberoot:
        f = static_cast<float>(std::pow(static_cast<double>(fValue), kdOneThird));
        break;
    case st_enum:
        return static_cast<float>(NormalisedToStep(fValue, TruncateToInt(fMin), TruncateToInt(fMax)));
    default:
        // An unknown curve gives 0.
        return 0.0f;
    }
    return fMin + f * (fMax - fMin);
}

bool CParameterManager::IsExposed(int iIndex) const
{
    return iIndex >= 0 && iIndex < m_cExposedParameters;
}

bool CParameterManager::IsInternal(int iIndex) const
{
    // Internal indices follow the exposed ones, from the exposed count up to the total minus one.
    return iIndex >= m_cExposedParameters && iIndex < m_cTotalParameters;
}

bool CParameterManager::IsAny(int iIndex) const
{
    // Covers both kinds of parameter; used for names, units and curve names.
    return iIndex >= 0 && iIndex < m_cTotalParameters;
}

bool CParameterManager::ReadChange(int iIndex, ChangedParameter& change) const
{
    const ProcessCurve& process = m_prgProcess[iIndex];
    // Only process curves that yield a plain value produce a change; any other curve leaves the
    // listener uninformed.
    switch (process.st)
    {
    case st_linear:
    case st_squared:
    case st_squareroot:
    case st_cubed:
    case st_cuberoot:
    case st_enum:
    case st_logarithm:
        break;
    default:
        return false;
    }
    change.iIndex = iIndex;
    // The plain value is the normalised value taken through the process curve and range, not
    // through the display curve.
    change.fPlainValue = ApplyCurve(process.st, m_prgfValues[iIndex], process.fMin, process.fMax);
    change.fNormalisedValue = m_prgfValues[iIndex];
    return true;
}

void CParameterManager::Announce(int iSampleOffset, int iIndex)
{
    ChangedParameter change;
    // The single-value form; SetParameterValues batches its changes into one call instead.
    if (m_pListener != nullptr && ReadChange(iIndex, change))
        m_pListener->ParameterChanged(iSampleOffset, iIndex, change.fPlainValue, change.fNormalisedValue);
}
