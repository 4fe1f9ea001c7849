// The product's editor: the framework's editor base with the skinned panel
// below its top bar. One widget per parameter sits at its place of the panel
// layout, where two widgets share a place the parameter that decides between
// them shows one at a time, and four level meters show the engine's input and
// output result buffers. Toolbar, menus, bindings and drawing are the base's.
#pragma once

#include "qel/editor/CQELEditorBase.h"

class CQELCore;
struct PanelPlace;

class CQELEditor : public CQELEditorBase
{
public:
    explicit CQELEditor(CQELCore* pCore);
    ~CQELEditor() override;

    // The panel handles no command of its own.
    bool HandleEditorCommand(int iCommandId, int iArgument) override;
    // Any thread: a parameter that decides a shared place queues the show
    // and hide of its two widgets.
    void OnParameterChanged(int iIndex, float fPlainValue, float fNormalisedValue) override;

private:
    void CreatePanel();
    void CreateMeters();
    void ApplyPlace(const PanelPlace& place, float fNormalisedValue);
};
