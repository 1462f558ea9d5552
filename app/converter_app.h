// The application object: shows the main dialog and ends when it closes.
#pragma once

#include "app/framework/win_app.h"

class CConverterApp : public CWinApp {
public:
    CConverterApp();
    ~CConverterApp() override;

    const MessageMap* GetMessageMap() const override;
    BOOL InitInstance() override;
};

extern CConverterApp theApp;
