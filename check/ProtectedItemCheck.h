// The script check's view of the removal rules: what a run would refuse of an item, or reach
// where its writer cannot have meant it, as far as the script and this machine tell.
#pragma once

#include <string>
#include <vector>

#include "ScriptCheck.h"
#include "SectionTable.h"

class CUninstallOperations;

// The findings for an item of that section, as the run's reader made it a request and as its
// section's op code carries it out, their lines left for the caller: as errors, a protected
// folder or key named, a name climbing out of its keyword's folder with "..", a relative or
// device path, a tool from outside the operations' tools folder; as a note, a batch tool whose
// command line the command interpreter would read.
std::vector<ScriptFinding> ProtectedItemFindings(CUninstallOperations &operations,
                                                 const SectionLayout &layout,
                                                 const std::string &opCode,
                                                 const OperationRequest &request);

// For the name of <install_folder>, which a run puts below Program Files: one that climbs out
// of it, or that names Program Files itself.
std::vector<std::string> InstallFolderFindings(CUninstallOperations &operations,
                                               const std::string &name);
