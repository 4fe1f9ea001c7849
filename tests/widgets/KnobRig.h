// A parameter widget on a panel, bound to its parameter, driven by a fake
// core that echoes every sent value back through the bindings.
#pragma once

#include "qel/guievent/CGuiEventListener.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CWidgetManager.h"

#include "FakeCore.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

template <typename TWidget>
struct BoundWidgetRig
{
    static constexpr int kParameter = 3;
    static constexpr int kWidgetID = 10;

    BoundWidgetRig()
    {
        root.SetWidgetID(100000);
        root.setBounds(0, 0, 200, 200);
        widgets.AddWidget(&root, 0, 0, 0, 200, 200, true);
        pWidget = new TWidget;
        pWidget->SetWidgetID(kWidgetID);
        pWidget->SetImageManager(pImages.get());
        widgets.AddWidget(pWidget, 100000, 0, 0, 0, 0, true);
        bindings.Init(&widgets, nullptr);
        bindings.AddListener(kParameter, kWidgetID);
        core.m_pEchoTo = &bindings;
    }
    // Hands over the interfaces and reads the value, as the editor does.
    void Attach(float fValue)
    {
        core.m_Values[kParameter] = fValue;
        core.Attach(*pWidget);
        pWidget->RefreshValue();
    }
    juce::MouseEvent At(float x, float y, juce::ModifierKeys mods = {}) { return MouseAt(*pWidget, x, y, mods); }

    // The widgets go with the root, before the core and the images.
    std::unique_ptr<CImageManager> pImages = MakeTestImageManager();
    FakeCore core;
    CQELContainer root;
    CWidgetManager widgets;
    CGuiEventListener bindings;
    TWidget* pWidget = nullptr;
};

// The 128-code sheet cell of a code: ((c & 15) * 16, c & 0xf0).
inline SourcePixel GlyphCell(int iTag, char c)
{
    return {true, iTag, (c & 15) * 16, c & 0xf0};
}

inline bool operator==(const SourcePixel& a, const SourcePixel& b)
{
    return a.bDrawn == b.bDrawn && a.iTag == b.iTag && a.x == b.x && a.y == b.y;
}

inline std::ostream& operator<<(std::ostream& os, const SourcePixel& p)
{
    return os << (p.bDrawn ? "" : "undrawn ") << "tag " << p.iTag << " (" << p.x << ", " << p.y << ")";
}
