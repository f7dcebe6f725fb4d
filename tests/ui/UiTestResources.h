// Resource identifiers of the window tests' own resource script.
#pragma once

// Plain preprocessor numbers, so that a dialog built from a template and the test that looks for
// its controls or pictures agree on each id.
#define IDD_TEST_EMPTY 201
#define IDD_TEST_BUTTONS 202
#define IDD_TEST_PLAIN 204
#define IDD_TEST_LABELS 203
#define IDI_TEST_BUTTON_FACE 1603
#define IDI_TEST_PICTURE 1610
#define IDB_TEST_PICTURE 1620
#define IDC_TEST_BUTTON_A 1101
#define IDC_TEST_BUTTON_B 1102
#define IDC_TEST_EDIT 1103
#define IDC_TEST_LABEL_A 1001
#define IDC_TEST_LABEL_B 1002
#define IDC_TEST_LABEL_LINES 1003
#define IDC_TEST_ICON_A 1004
#define IDC_TEST_ICON_B 1005
