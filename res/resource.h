// Resource ids of the installer.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_INSTALL_DIALOG 102
#define IDD_DIRECTORY 105
#define IDD_FINISHED 106
#define IDR_MAINFRAME 128
#define IDD_ABORT_NOTICE 130
#define IDD_CAUTION 131
#define IDD_INFORMATION 132
#define IDC_TEXT 1000
// Used as a system-menu command; the answer file writes it as sys=0x0010.
#define IDM_ABOUTBOX 0x0010
