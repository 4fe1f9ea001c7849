// The one store of parameter values: exposed parameters with their process
// and display curves, internal parameters as fixed-size data blocks, and the
// announcement of every change to one listener.
#pragma once

#include "qel/core/IGetParameterValue.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/qel_types.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class IParameterValueDescriber;
class IInternalParameterChangeNotifier;

class CParameterManager : public IGetParameterValue
{
public:
    CParameterManager();
    ~CParameterManager() override;

    void SetParameterChangeListener(IParameterChangeListener* pListener);
    void SetParameterValueDescriber(IParameterValueDescriber* pDescriber);
    void SetInternalParameterChangeNotifier(IInternalParameterChangeNotifier* pNotifier);

    bool Initialise(int cExposed, int cInternal);
    bool SetParameterName(int iIndex, const char* szName);
    bool SetParameterProcess(int iIndex, ScaleType stProcess, float fMin, float fMax);
    bool SetParameterDisplay(int iIndex, ScaleType stDisplay, float fMin, float fMax, int cDecimals,
                             const char* szUnit);
    bool SetDefaultValue(int iIndex, float fDefault);
    // Gives an internal parameter its block size and an optional default
    // block (null or 0 bytes: none); the block starts as the default, or zeros.
    bool SetInternalParameterSize(int iIndex, int cbData, const void* pDefault, int cbDefault);

    int GetExposedParameterCount();
    int GetInternalParameterCount();
    // Both counts under one lock, for a caller that needs them together.
    void GetParameterCounts(int* pcExposed, int* pcInternal);
    void GetParameterName(int iIndex, char szName[16]);
    void GetParameterUnit(int iIndex, char szUnit[8]);
    // The unit as hosts show it after a value's text: none where the text
    // carries the unit itself.
    void GetParameterLabel(int iIndex, char szLabel[8]);
    void GetParameterCurveName(int iIndex, char szName[32]);
    float GetNormalisedValue(int iIndex);
    float GetDefaultValue(int iIndex);
    float GetDisplayMinimum(int iIndex);
    float GetDisplayMaximum(int iIndex);
    float GetDisplayValue(int iIndex);
    float GetDefaultDisplayValue(int iIndex);
    int GetEnumValueCount(int iIndex);
    void GetParameterText(int iIndex, char szText[16]);
    // The text of any normalised value, as GetParameterText writes the
    // current one.
    void GetValueText(int iIndex, float fValue, char szText[16]);
    // The normalised value a text names, one that shows that very text: a
    // number with or without the unit (held within the display range), and
    // for stepped and described values the describer's text, plain or as
    // displayed, in any case, and where those texts are numbers, a number with
    // or without the unit, taking the nearest. False, and *pfValue untouched,
    // for any other text.
    bool ReadValueText(int iIndex, const char* szText, float* pfValue);

    // The manager's recursive lock, held by a caller around a compound change
    // (a program change) that no value of another thread may come between.
    // Unlocking stores the values handed over meanwhile.
    void Lock();
    void Unlock();

    void SetParameterValue(int iSampleOffset, int iIndex, float fValue);
    // SetParameterValue for a thread that must not wait for another (the
    // audio thread): while another thread holds the lock, the value is
    // handed over and stored, as at sample offset 0, after what that thread
    // stores, when it lets the lock go or at the latest at the next call
    // that finds the lock free. Of the values handed over for a parameter,
    // the latest is stored.
    void SetParameterValueWithoutWaiting(int iSampleOffset, int iIndex, float fValue);
    // Stores the values handed over, unless another thread holds the lock:
    // for the thread that hands them over, once per block.
    void StoreHandedOverValues();
    // The exposed parameters 0 to cValues - 1 set as SetParameterValue sets
    // them one after another, under one lock; the listener hears the changes
    // together after all are stored (ParametersChanged).
    void SetParameterValues(int iSampleOffset, const float* prgValues, int cValues);
    void SetDisplayValue(int iSampleOffset, int iIndex, float fDisplayValue);

    int GetInternalParameterSize(int iIndex);
    const void* GetInternalParameterData(int iIndex);
    bool GetInternalParameterDefault(int iIndex, int cbData, void* pData);
    bool SetInternalParameterValue(int iIndex, int cbData, const void* pData);

    // IGetParameterValue
    float GetParameterValue(int iIndex) override;
    bool GetInternalParameterValue(int iIndex, int cbData, void* pData) override;

    // A parameter name is also an XML attribute name and a preferences key:
    // letters and digits only, not empty, at most 15 characters.
    static bool ValidateParameterName(const char* szName);

    // The name of a curve as written in texts; "null" for any unknown value.
    static const char* GetCurveName(ScaleType st);

    // f(v) of a curve over a range; stepped curves give the step as a float.
    static float ApplyCurve(ScaleType st, float fValue, float fMin, float fMax);

private:
    // What the message thread reads of a parameter: its name, display curve,
    // default and internal data.
    struct ParameterRecord
    {
        char szName[16] = {};
        // Exposed parameters.
        char szUnit[8] = {};
        ScaleType stDisplay = st_null;
        float fDisplayMin = 0.0f;
        float fDisplayMax = 0.0f;
        int cDecimals = 0;
        float fDefault = 0.0f;
        // Internal parameters.
        std::vector<unsigned char> vData;
        std::vector<unsigned char> vDataDefault;
    };

    // How an exposed parameter's value reaches the process.
    struct ProcessCurve
    {
        ScaleType st = st_linear;
        float fMin = 0.0f;
        float fMax = 1.0f;
    };

    void WriteText(int iIndex, float fValue, char szText[16]);
    void WriteNumber(const ParameterRecord& record, float fDisplay, char szText[16]) const;
    float DisplayToNormalised(const ParameterRecord& record, float fDisplay) const;
    float FindValueShowing(int iIndex, float fValue, const char* szText);
    bool ReadNumber(const ParameterRecord& record, const char* szText, float* pfDisplay) const;
    bool ReadDescribed(int iIndex, const char* szText, float* pfValue);

    bool IsExposed(int iIndex) const;
    bool IsInternal(int iIndex) const;
    bool IsAny(int iIndex) const;
    // Stores an exposed parameter's value; true when the change is announced.
    bool StoreValue(int iIndex, float fValue);
    // The change an announcement of the parameter's value tells; false for a
    // process curve that announces nothing.
    bool ReadChange(int iIndex, ChangedParameter& change) const;
    void Announce(int iSampleOffset, int iIndex);
    // With the lock held: stores and announces the values handed over.
    void StoreHandedOverLocked();

    std::unique_ptr<ParameterRecord[]> m_prgParameters;
    // The exposed parameters' values, whether each was ever stored, and their
    // process curves, each in one dense array apart from the records: a
    // program change compares every value and reads the curves of those that
    // changed, on the audio thread where the records, several cache lines
    // each, are seldom in the cache.
    std::unique_ptr<float[]> m_prgfValues;
    std::unique_ptr<bool[]> m_prgbValueSet;
    std::unique_ptr<ProcessCurve[]> m_prgProcess;
    // Room for a change of every exposed parameter, filled by
    // SetParameterValues, so that a batch allocates nothing.
    std::unique_ptr<ChangedParameter[]> m_prgChanges;
    // Each exposed parameter's value handed over (SetParameterValueWithoutWaiting)
    // and not stored yet, NaN for none, and whether any may be waiting.
    std::unique_ptr<std::atomic<float>[]> m_prgfHandedOver;
    std::atomic<bool> m_bHandedOver{false};
    int m_cExposedParameters = 0;
    int m_cInternalParameters = 0;
    int m_cTotalParameters = 0;
    IParameterChangeListener* m_pListener = nullptr;
    IParameterValueDescriber* m_pDescriber = nullptr;
    IInternalParameterChangeNotifier* m_pInternalNotifier = nullptr;
    juce::CriticalSection m_Lock;
};
