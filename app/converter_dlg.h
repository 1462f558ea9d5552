// The main dialog: two conversion buttons, the 128k option, About and Exit.
#pragma once

#include <string>

#include "app/framework/dialog.h"
#include "inspect/messages/conversion_messages.h"

struct ConversionCommand;

class CConverterDlg : public CDialog {
public:
    explicit CConverterDlg(CWnd* parent = nullptr);
    ~CConverterDlg() override;

    const MessageMap* GetMessageMap() const override;

protected:
    BOOL OnInitDialog() override;

    // Called for every system-menu command; the about item opens the about box.
    void OnSysCommand(UINT id, LPARAM lParam);
    // Called to paint; draws the icon while the window is minimised.
    void OnPaint();
    // Called for the image shown while the minimised window is dragged.
    HCURSOR OnQueryDragIcon();
    // Called when "BIN TO CPR" is clicked.
    void OnBinToCpr();
    // Called when "CPR TO BIN" is clicked.
    void OnCprToBin();
    // Called when "About" is clicked.
    void OnAbout();

    HICON m_hIcon;

private:
    // The sequence both conversion buttons run: the option, the Open and
    // Save As dialogs, the core call and its message.
    void RunConversion(const ConversionCommand& command);
    // Shows the Open or Save As dialog; false when it was cancelled.
    bool AskForPath(bool save, const char* filter, std::string& chosen);
};
