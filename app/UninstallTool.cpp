// The one application object of the tool; the framework's entry point runs it.
#include "UninstallApp.h"

CUninstallApp theApp;
