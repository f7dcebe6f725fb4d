// One item of a script section as a walker read it: the attribute values, as written.
#pragma once

#include <string>

// The meaning of the fields depends on the op code (see CUninstallOperations::ExecuteOperation).
struct OperationRequest {
    std::string first;
    std::string second;
    std::string third;
    std::string fourth;
};
