/*
 * Holds the bindings every widget shares and gives the default behaviour. The value hooks accept
 * anything and return true, the redraw tick repaints every time, and the setters only store what
 * they get. Helpers that reach the image manager or the core return null or false while that
 * pointer is missing, so subclasses can call them before the interfaces arrive or after they are
 * cleared.
 */
#include "qel/widget/CQELWidget.h"

#include "qel/core/IGetStateValue.h"
#include "qel/gui/CImageManager.h"

CQELWidget::CQELWidget()
{
    // Every widget accepts keyboard focus.
    setWantsKeyboardFocus(true);
}

CQELWidget::~CQELWidget()
{
    // Child components are deleted here, so widgets placed into this one are owned by it.
    deleteAllChildren();
}

bool CQELWidget::SetValue(float)
{
    // The base ignores the value and reports success; the other value hooks do the same.
    return true;
}

bool CQELWidget::SetInternalValue(int, const void*)
{
    return true;
}

bool CQELWidget::RefreshValue()
{
    return true;
}

void CQELWidget::RepeatedRedraw()
{
    repaint();
}

bool CQELWidget::SetWidgetID(int iWidgetID)
{
    m_iWidgetID = iWidgetID;
    return true;
}

bool CQELWidget::SetParameterIndex(int iParameter)
{
    m_iParameter = iParameter;
    return true;
}

bool CQELWidget::SetImageManager(CImageManager* pImageManager)
{
    m_pImageManager = pImageManager;
    return true;
}

bool CQELWidget::SetInterfaces(IGetParameterValue* pGetParameterValue,
                               IHostParameterChangeNotifier* pHostParameterChangeNotifier,
                               IInternalParameterChangeNotifier* pInternalParameterChangeNotifier,
                               ICommandHandler* pCommandHandler, IGetStateValue* pGetStateValue,
                               IParameterValueDescriber* pParameterValueDescriber, IKABStatus* pKABStatus)
{
    m_pGetParameterValue = pGetParameterValue;
    m_pHostParameterChangeNotifier = pHostParameterChangeNotifier;
    m_pInternalParameterChangeNotifier = pInternalParameterChangeNotifier;
    m_pCommandHandler = pCommandHandler;
    m_pGetStateValue = pGetStateValue;
    m_pParameterValueDescriber = pParameterValueDescriber;
    m_pKABStatus = pKABStatus;
    return true;
}

void CQELWidget::ClearInterfaces()
{
    // The image manager is not among these, so a cleared widget still finds its images and can
    // paint.
    SetInterfaces(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void CQELWidget::SetOwnSize(int nWidth, int nHeight)
{
    // Only stored here; CWidgetManager::AddWidget reads it when placing the widget.
    m_bOwnSize = true;
    m_nOwnWidth = nWidth;
    m_nOwnHeight = nHeight;
}

const juce::Image* CQELWidget::FindImage(int iImageID) const
{
    return m_pImageManager != nullptr ? m_pImageManager->FindImage(iImageID) : nullptr;
}

bool CQELWidget::IsMidiLearnActive() const
{
    // Without a state interface, MIDI learn counts as inactive.
    return m_pGetStateValue != nullptr && m_pGetStateValue->IsMidiLearnActive();
}
