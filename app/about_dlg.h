// The about box: the icon, the version and the copyright line.
#pragma once

#include "app/framework/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    const MessageMap* GetMessageMap() const override;
};
