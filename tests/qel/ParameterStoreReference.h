// How the parameter manager stores an exposed parameter's value and what it
// announces, in its plain form: one record per parameter holding its value,
// whether it was ever stored and its process curve. CParameterManager keeps
// these in dense arrays and is compared with this.
#pragma once

#include "qel/core/IParameterChangeListener.h"
#include "qel/core/qel_types.h"
#include "qel/state/CParameterManager.h"

#include <cmath>
#include <cstddef>
#include <vector>

class CParameterStoreReference
{
public:
    explicit CParameterStoreReference(int cExposed) : m_vRecords(static_cast<size_t>(cExposed)) {}

    void SetProcess(int iIndex, ScaleType stProcess, float fMin, float fMax)
    {
        Record& record = m_vRecords[static_cast<size_t>(iIndex)];
        record.stProcess = stProcess;
        record.fProcessMin = fMin;
        record.fProcessMax = fMax;
    }

    float GetValue(int iIndex) const { return m_vRecords[static_cast<size_t>(iIndex)].fValue; }

    // Stores the value and appends the change it announces, if any.
    void SetValue(int iIndex, float fValue, std::vector<ChangedParameter>& vChanges)
    {
        if (iIndex < 0 || static_cast<size_t>(iIndex) >= m_vRecords.size() || std::isnan(fValue))
            return;
        fValue = fValue < 0.0f ? 0.0f : fValue > 1.0f ? 1.0f : fValue;
        Record& record = m_vRecords[static_cast<size_t>(iIndex)];
        if (record.bValueSet)
        {
            if (fValue == record.fValue)
                return;
            if (record.stProcess == st_enum)
            {
                const int iMin = TruncateToInt(record.fProcessMin);
                const int iMax = TruncateToInt(record.fProcessMax);
                if (NormalisedToStep(record.fValue, iMin, iMax) == NormalisedToStep(fValue, iMin, iMax))
                {
                    record.fValue = fValue;
                    return;
                }
            }
        }
        record.bValueSet = true;
        record.fValue = fValue;
        if (record.stProcess < st_linear || record.stProcess > st_logarithm)
            return;
        ChangedParameter change;
        change.iIndex = iIndex;
        change.fPlainValue =
            CParameterManager::ApplyCurve(record.stProcess, fValue, record.fProcessMin, record.fProcessMax);
        change.fNormalisedValue = fValue;
        vChanges.push_back(change);
    }

private:
    struct Record
    {
        float fValue = 0.0f;
        bool bValueSet = false;
        ScaleType stProcess = st_linear;
        float fProcessMin = 0.0f;
        float fProcessMax = 1.0f;
    };

    std::vector<Record> m_vRecords;
};
