#include "CQELEditor.h"

#include "Velto/editor/PanelLayout.h"
#include "Velto/editor/PanelPlaces.h"
#include "Velto/skin/PanelBackground.h"
#include "qel/core/IGetParameterValue.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/editor/EditorIds.h"
#include "qel/plugin/CQELCore.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/WidgetKind.h"

CQELEditor::CQELEditor(CQELCore* pCore) : CQELEditorBase(*pCore)
{
    setSize(g_iPanelEditorWidth, g_iPanelEditorHeight);
    CreatePanel();
    // Every shared place shows the widget its parameter's current value asks for.
    for (const PanelPlace& place : g_rgPanelPlaces)
        ApplyPlace(place, m_pGetParameterValue != nullptr
                              ? m_pGetParameterValue->GetParameterValue(place.iRuleParameter)
                              : 0.0f);
    CreateMeters();
    // The shows and hides and the meters' first repaint happen before the
    // editor is first shown.
    DispatchGuiEvents(false);
}

// Until the processor lets the editor go, another thread may be calling into
// it: no part of it, the base included, is torn down before.
CQELEditor::~CQELEditor()
{
    ReleaseFromProcessor();
}

void CQELEditor::CreatePanel()
{
    int cbBackground = 0;
    const void* pBackground = GetPanelBackgroundData(&cbBackground);
    AddImage(g_iPanelBackgroundImage, pBackground, cbBackground);
    if (auto* pPanel = dynamic_cast<CQELContainer*>(
            CreateVisibleWidget(EditorIds::kiWidgetRoot, wk_container, g_iPanelBackgroundWidget,
                                EditorIds::kiParameterUnbound, g_iPanelBackgroundX, g_iPanelBackgroundY,
                                g_iPanelBackgroundWidth, g_iPanelBackgroundHeight)))
        pPanel->SetImage(g_iPanelBackgroundImage);

    for (const PanelWidget& widget : g_rgPanelWidgets)
    {
        const int iKind = widget.kind == pwk_rotary ? wk_rotary : wk_button;
        if (widget.bHidden)
            CreateHiddenWidget(g_iPanelBackgroundWidget, iKind, widget.iWidgetID, widget.iParameter, widget.iX,
                               widget.iY, 0, 0);
        else
            CreateVisibleWidget(g_iPanelBackgroundWidget, iKind, widget.iWidgetID, widget.iParameter, widget.iX,
                                widget.iY, 0, 0);
    }
    // Step counts once every parameter widget exists.
    for (const PanelWidget& widget : g_rgPanelWidgets)
        if (widget.cSteps > 0)
            if (auto* pRotary = dynamic_cast<CQELRotary*>(m_WidgetManager.FindWidget(widget.iWidgetID)))
                pRotary->SetStepCount(widget.cSteps);
}

// The meters come in pairs, left then right; each pair is linked both ways
// so that a click clears both overload marks. The repeated redraws keep them
// following the engine.
void CQELEditor::CreateMeters()
{
    for (size_t i = 0; i + 1 < std::size(g_rgPanelMeters); i += 2)
    {
        CQELVUMeter* rgpPair[2] = {};
        for (size_t j = 0; j < 2; ++j)
        {
            const PanelMeter& meter = g_rgPanelMeters[i + j];
            rgpPair[j] = dynamic_cast<CQELVUMeter*>(
                CreateVisibleWidget(g_iPanelBackgroundWidget, wk_vuMeter, meter.iWidgetID,
                                    EditorIds::kiParameterUnbound, meter.iX, meter.iY, 0, 0));
        }
        for (size_t j = 0; j < 2; ++j)
            if (rgpPair[j] != nullptr)
                rgpPair[j]->AttachResults(g_rgPanelMeters[i + j].iResultsChain, g_rgPanelMeters[i + j].iResultsKey);
        if (rgpPair[0] != nullptr && rgpPair[1] != nullptr)
        {
            rgpPair[0]->LinkMeter(rgpPair[1]);
            rgpPair[1]->LinkMeter(rgpPair[0]);
        }
    }
    for (const PanelMeter& meter : g_rgPanelMeters)
        m_GuiEventQueue.PushEvent(new GuiEvent(meter.iWidgetID, get_redrawRepeat));
}

bool CQELEditor::HandleEditorCommand(int, int)
{
    return false;
}

void CQELEditor::OnParameterChanged(int iIndex, float, float fNormalisedValue)
{
    if (const PanelPlace* pPlace = FindPanelPlace(iIndex))
        ApplyPlace(*pPlace, fNormalisedValue);
}

void CQELEditor::ApplyPlace(const PanelPlace& place, float fNormalisedValue)
{
    IParameterValueDescriber* pDescriber = m_pParameterValueDescriber;
    const int cValues = pDescriber != nullptr ? pDescriber->GetValueCount(place.iRuleParameter) : 2;
    const bool bOn = IsPanelPlaceOn(place, fNormalisedValue, cValues);
    ShowWidget(place.iOnWidgetID, bOn);
    ShowWidget(place.iOffWidgetID, !bOn);
}
