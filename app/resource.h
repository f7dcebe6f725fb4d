// Resource numbers of the main program: its dialog, strings, icons and controls.
#pragma once

#define IDD_MAIN_DIALOG 102

#define IDI_WINDOW 128
#define IDI_PLACEHOLDER 129
#define IDI_STATUS_OK 131
#define IDI_STATUS_FAILED 132
#define IDI_PRODUCT 133
// Shares 1603 with IDS_COMPANY without a clash, since icons and strings are separate resource
// types; a number must be unique only within its type.
#define IDI_BUTTON_FACE 1603

#define IDS_PARTNER_PRODUCT 1600
#define IDS_PRODUCT 1601
#define IDS_PARTNER_COMPANY 1602
#define IDS_COMPANY 1603
#define IDS_PARTNER_DESCRIPTION 1604
#define IDS_DESCRIPTION 1605

#define IDC_STATUS_LIST 1000
#define IDC_STATUS_HEADING 1001
#define IDC_DESCRIPTION 1002
#define IDC_STATUS_TEXT 1003
#define IDC_FOOTER 1004
#define IDC_PRODUCT_ICON 1006

#ifndef IDC_STATIC
// Shared by controls that the code does not address one by one.
#define IDC_STATIC (-1)
#endif
