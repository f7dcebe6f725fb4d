// Result codes of the removal primitives; 0 means done. They reach only the diagnostic log.
#pragma once

enum OperationResult {
    kResultDone = 0,
    kResultRegKeyNotFound = 1000,
    kResultRegPathWithoutSeparator = 1002,
    kResultRegRootUnknown = 1003,
    kResultRegKeyDeleteRefused = 1004,
    kResultRegValueDeleteRefused = 1005,
    kResultNotFound = 1006,
    kResultScheduledAtRestart = 1007,
    kResultVersionQueryFailed = 1008,
    kResultUnknownPlatform = 1009,
    kResultNotAFolder = 1010,
    kResultScheduleFailed = 1012,
    kResultIsAFolder = 1013,
    kResultEmptyFolderRemovalFailed = 1014,
    kResultCannotListFolder = 1015,
    kResultShellFolderUnavailable = 1016,
    kResultUnknownCode = 1017,
    kResultFolderUnavailable = 1018,
    kResultAppPathEmpty = 1019,
    // Refusals that keep a faulty script from removing far more than it names.
    kResultRegPathIsRoot = 1020,          // a whole registry root, or a key that is or holds a
                                          // protected key
    kResultProtectedFolder = 1021,        // a folder that is or holds a protected folder, or a
                                          // path that is relative or a device's
    kResultShortcutTargetEmpty = 1022,    // a folder search for shortcuts by a target end that
                                          // names no file ("", "exe", ".exe")
    // What a run's backup could not save is not removed.
    kResultNotSaved = 1023,
    kResultToolRefused = 1024,            // a tool program from outside the tools folder
    // An if_empty item whose target still holds something: nothing is done.
    kResultFolderNotEmpty = 1030,
    kResultRegKeyNotEmpty = 1031,
};
