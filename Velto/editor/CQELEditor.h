// The product's editor: the framework's editor base (toolbar, menus, GUI
// events, the core's interfaces) at the product's size. The product's panel,
// its background and parameter widgets, joins it here.
#pragma once

#include "qel/editor/CQELEditorBase.h"

class CQELCore;

class CQELEditor : public CQELEditorBase
{
public:
    static const int kcxEditor = 712;
    static const int kcyEditor = 572;

    explicit CQELEditor(CQELCore* pCore);

    // The product handles no command of its own.
    bool HandleEditorCommand(int iCommand, int iArgument) override;
};
