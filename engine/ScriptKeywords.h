// Which folder keywords a script names, for a reader that reports them before or beside a run.
#pragma once

#include <set>
#include <string>

class CUninstallEngine;

// Every folder keyword the named branch of every listed version uses, in lower case, apart from
// the per-version app_path.
std::set<std::string> FolderKeywordsInUse(CUninstallEngine &engine, const std::string &branchName);
