// The base of every element of the editor's panel: a component with an id,
// an optional bound parameter, the core's interfaces (the only way a widget
// reaches the core), the editor's image manager and, for some classes, a
// natural size that replaces the size its creator asks for.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CImageManager;
class ICommandHandler;
class IGetParameterValue;
class IGetStateValue;
class IHostParameterChangeNotifier;
class IInternalParameterChangeNotifier;
class IKABStatus;
class IParameterValueDescriber;

class CQELWidget : public juce::Component
{
public:
    CQELWidget();
    // Deletes the child widgets first.
    ~CQELWidget() override;

    // Values arrive on whatever thread changed the parameter, the audio
    // thread included: overrides only store them (atomically) and never draw.
    virtual bool SetValue(float fNormalisedValue);
    virtual bool SetInternalValue(int cbData, const void* pData);
    // Reads the value from the core once the interfaces are handed over.
    virtual bool RefreshValue();
    // One tick of a repeated redraw (the editor's timer, message thread): the
    // base repaints; a widget that shows a changing state overrides it to move
    // that state and repaints only when what it draws has changed.
    virtual void RepeatedRedraw();

    bool SetWidgetID(int iWidgetID);
    int GetWidgetID() const { return m_iWidgetID; }
    bool SetParameterIndex(int iParameter);
    int GetParameterIndex() const { return m_iParameter; }
    bool SetImageManager(CImageManager* pImageManager);

    bool SetInterfaces(IGetParameterValue* pGetParameterValue,
                       IHostParameterChangeNotifier* pHostParameterChangeNotifier,
                       IInternalParameterChangeNotifier* pInternalParameterChangeNotifier,
                       ICommandHandler* pCommandHandler, IGetStateValue* pGetStateValue,
                       IParameterValueDescriber* pParameterValueDescriber, IKABStatus* pKABStatus);
    // The core went away: from now on the widget shows its last state and
    // sends nothing.
    void ClearInterfaces();

    bool HasOwnSize() const { return m_bOwnSize; }
    int GetOwnWidth() const { return m_nOwnWidth; }
    int GetOwnHeight() const { return m_nOwnHeight; }

protected:
    void SetOwnSize(int nWidth, int nHeight);
    // The image with the id in the editor's image manager, or null.
    const juce::Image* FindImage(int iImageID) const;
    // True while the core reports MIDI learn as active.
    bool IsMidiLearnActive() const;

    int m_iParameter = 0;
    int m_iWidgetID = 0;
    IHostParameterChangeNotifier* m_pHostParameterChangeNotifier = nullptr;
    IInternalParameterChangeNotifier* m_pInternalParameterChangeNotifier = nullptr;
    IGetParameterValue* m_pGetParameterValue = nullptr;
    IGetStateValue* m_pGetStateValue = nullptr;
    ICommandHandler* m_pCommandHandler = nullptr;
    IKABStatus* m_pKABStatus = nullptr;
    IParameterValueDescriber* m_pParameterValueDescriber = nullptr;
    bool m_bOwnSize = false;
    int m_nOwnHeight = 0;
    int m_nOwnWidth = 0;
    CImageManager* m_pImageManager = nullptr;
};
