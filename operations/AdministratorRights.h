// Whether this process may change what belongs to the whole machine.
#pragma once

// On the NT family: its token holds the Administrators group, enabled (the unelevated token of
// an administrator holds it for denying only); false when the token cannot be read. The 9x
// family has no such rights to lack: always true there.
bool HasAdministratorRights();
