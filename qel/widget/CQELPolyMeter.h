// The number of voices in use, beside the voice symbol.
#pragma once

#include "qel/widget/CQELWidget.h"

class CQELPolyMeter : public CQELWidget
{
public:
    CQELPolyMeter();

    void paint(juce::Graphics& g) override;

};
