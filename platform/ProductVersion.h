// The version and the names both programs carry in their version resources, kept in one place;
// the copyright's year is the build's (BuildYear.h).
#pragma once

#define PRODUCT_VERSION_NUMBERS 1, 0, 0, 0
#define PRODUCT_VERSION_TEXT "1.0.0.0"
#define PRODUCT_COMPANY "Halvorn S.R.L"
#define PRODUCT_NAME "Corvantis Uninstall Tool"
