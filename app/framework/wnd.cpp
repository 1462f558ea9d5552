/*
 * Out-of-line members: wait-cursor requests forwarded to the application object, and
 * BeginPaint/EndPaint bracketing one paint.
 */
#include "app/framework/wnd.h"

#include "app/framework/win_app.h"

void CWnd::BeginWaitCursor()
{
    AfxGetApp()->DoWaitCursor(1);
}

void CWnd::EndWaitCursor()
{
    AfxGetApp()->DoWaitCursor(-1);
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd)
{
    m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    EndPaint(m_hWnd, &m_ps);
}
