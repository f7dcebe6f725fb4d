// The handlers the op-code table names: each carries out one item of its op code.
#pragma once

#include "OperationTable.h"

// Each is declared by the type the table keeps a pointer to, so the table takes no other.
OperationHandlerType DeleteKeyItem;
OperationHandlerType DeleteValueItem;
OperationHandlerType DeleteFileItem;
OperationHandlerType DeleteFolderItem;
OperationHandlerType DeleteShortcutItem;
OperationHandlerType KillProcessItem;
OperationHandlerType ExecToolItem;
