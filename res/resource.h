// Resource identifiers shared by the resource script, the program and its tests.
// Plain macros only: the resource compiler reads this file too.
#pragma once

#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_CONVERTER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_BIN_TO_CPR 1000
#define IDC_CPR_TO_BIN 1001
#define IDC_ABOUT 1002
#define IDC_LIMIT_128K 1003

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
