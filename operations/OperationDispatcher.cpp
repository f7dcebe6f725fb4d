// The dispatcher: one script item, by its section's op code, to the handler the op code's row
// names.
#include "UninstallOperations.h"

#include <string>

#include "OperationTable.h"

namespace {

// An op code no row names: the item does nothing, and its report says why.
int UnknownOperation(CUninstallOperations &operations, const char *opCode,
                     const OperationRequest &request)
{
    CItemReporting &reporting = operations.reporting;
    reporting.SetTarget(kTargetNothing, request.first);
    if (reporting.Watched()) {
        EntryReport entry;
        entry.kind = kTargetNothing;
        entry.path = request.first;
        entry.reason = std::string("op code \"") + opCode + "\" names no operation";
        reporting.Entry(entry);
    }
    return kResultUnknownCode;
}

}  // namespace

int CUninstallOperations::ExecuteOperation(const char *opCode, const OperationRequest &request)
{
    if (opCode == nullptr)
        return kResultUnknownCode;
    reporting.BeginItem(opCode, request);
    const OperationKind *kind = FindOperation(opCode);
    int result = kind != nullptr ? kind->handler(*this, *kind, request)
                                 : UnknownOperation(*this, opCode, request);
    reporting.EndItem(result);
    return result;
}
