// One form for every path a safety rule looks at, whatever way the script or the registry wrote it.
#pragma once

#include <map>
#include <string>

#include "PathText.h"

enum PathForm {
    kPathFull,           // a drive and its root, or a share: the canonical form says where
    kPathRelative,       // no drive and root and no share: it would depend on the current folder
    kPathUnknownDevice,  // a device or namespace form that names no folder of a drive or share
    kPathUnmappedShare,  // a share of this machine whose local folder cannot be learned
};

// Device and namespace prefixes read (\\?\, \\.\, \??\ and their UNC forms), "/" read as "\",
// "." and ".." resolved, and what the system drops from a name dropped: trailing dots and
// blanks, and anything from a ":" on (a stream of the folder is the folder). Where the system
// might read a name either way, the form chosen is the folder nearer the root, so a rule errs
// towards refusing. canonical is "C:\" for a drive root, "\\server\share" for a share, else
// the path without a trailing separator; the case is kept. A share of this machine is named by
// the local folder it serves.
PathForm CanonicalPath(const std::string &path, std::string &canonical);

// Why a path of that form is refused, for the log and the script check; empty for kPathFull.
const char *PathFormProblem(PathForm form);

// True for a drive root ("C:\"), a share ("\\server\share") or a server ("\\server").
bool IsRootPath(const std::string &canonical);

// Canonical paths are compared with IsPathAtOrBelow and IsFoldedPathAtOrBelow (PathText.h).

// The canonical path's long and short forms as the system gives them for an existing path;
// the canonical path itself where the system gives none.
std::string LongFormOf(const std::string &canonical);
std::string ShortFormOf(const std::string &canonical);

// Short forms of many folders, as ShortFormOf gives them, each folder on the way asked once and
// kept: the folders of a set share their parents, and a folder whose parent is already in its
// short form is one look for the system, at that folder, where the whole path costs one at
// every long-named folder on the way.
class CShortForms {
public:
    std::string Of(const std::string &canonical);

private:
    // The short form of an existing folder of a drive, canonical; empty where there is none.
    std::string Asked(const std::string &canonical);

    // By the folded canonical path.
    std::map<std::string, std::string> asked_;
};

// Long forms of many folders, as LongFormOf gives them, each folder on the way that holds a
// short name asked once and kept: the folders a run walks share their parents, and a folder
// whose parent's long form is known is one look for the system, at that folder.
class CLongForms {
public:
    std::string Of(const std::string &canonical);

private:
    // The long form of an existing path of a drive, canonical; empty where there is none.
    std::string Asked(const std::string &canonical);

    // By the folded canonical path.
    std::map<std::string, std::string> asked_;
};
