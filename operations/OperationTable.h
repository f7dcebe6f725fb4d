// The op codes a script's sections name, one row each: what its items act on, the handler that
// carries one out, and what each request field holds for it. The dispatcher, the engine's
// section table and the script check read them here.
#pragma once

#include "ItemObserver.h"
#include "OperationRequest.h"
#include "TableRows.h"

class CUninstallOperations;
struct OperationKind;

// How a value is used once read.
enum AttributeUse {
    kUsePlain,          // a name, a path or a text handed on as it is
    kUseFolderKeyword,  // a folder keyword, or empty for none
    kUseRegistryPath,   // a root name, "\", a subkey path
    kUseToolName,       // a program in the tools folder, whose path is put in front of it
    kUseRegistryView,   // "64" for the 64-bit registry view; else the 32-bit one
    kUseYesFlag,        // "yes" in any case sets it; any other value leaves it unset
};

// A field the op code reads, and how.
struct FieldUse {
    RequestField field;
    AttributeUse use;
};

// Carries out one request of the row's op code; the result is one of OperationResults.h or a
// Win32 error.
typedef int OperationHandlerType(CUninstallOperations &operations, const OperationKind &kind,
                                 const OperationRequest &request);
typedef OperationHandlerType *OperationHandler;

struct OperationKind {
    const char *opCode;
    // What the items act on, as their reports name it.
    TargetKind target;
    OperationHandler handler;
    // The fields the handler reads, apart from the if_empty flags and the view; an unused slot
    // has no field.
    FieldUse fields[4];
    bool readsIfEmpty;
    bool readsView;
    // The flag that lets a value's key go with its last value.
    bool readsKeyIfEmpty;
};

// The op codes of the engine's own sections, as their rows name them.
extern const char kExecTool[];
extern const char kKillProcess[];
extern const char kDelFile[];
extern const char kDelFolder[];
extern const char kDelShortcut[];
extern const char kDelRegKey[];
extern const char kDelRegValue[];

// In the order a run walks the sections written for them.
TableRows<OperationKind> OperationKinds();

// The row of the op code, compared exactly (a script's op codes are case-sensitive); or null.
const OperationKind *FindOperation(const char *opCode);

// How the op code reads the field: first..fourth as its row says, the if_empty flags and the
// view where it reads them; null where it does not read the field.
const AttributeUse *FieldUseOf(const OperationKind &kind, RequestField field);
