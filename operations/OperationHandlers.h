// The handlers the op-code table names: each carries out one item of its op code.
#pragma once

#include "OperationTable.h"

int DeleteKeyItem(CUninstallOperations &operations, const OperationKind &kind,
                  const OperationRequest &request);
int DeleteValueItem(CUninstallOperations &operations, const OperationKind &kind,
                    const OperationRequest &request);
int DeleteFileItem(CUninstallOperations &operations, const OperationKind &kind,
                   const OperationRequest &request);
int DeleteFolderItem(CUninstallOperations &operations, const OperationKind &kind,
                     const OperationRequest &request);
int DeleteShortcutItem(CUninstallOperations &operations, const OperationKind &kind,
                       const OperationRequest &request);
int KillProcessItem(CUninstallOperations &operations, const OperationKind &kind,
                    const OperationRequest &request);
int ExecToolItem(CUninstallOperations &operations, const OperationKind &kind,
                 const OperationRequest &request);
