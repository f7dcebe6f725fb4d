// One item of a script section as a walker read it: the attribute values, as written.
#pragma once

#include <string>

// The meaning of the fields depends on the op code (see CUninstallOperations::ExecuteOperation).
struct OperationRequest {
    std::string first;
    std::string second;
    std::string third;
    std::string fourth;
    // The registry view of a registry item: "64" for the native one of a 64-bit Windows; empty
    // or anything else for the one a 32-bit program sees.
    std::string view = std::string();
    // The if_empty flag of folder and key items: "yes" (any case) removes the target only when
    // it holds nothing; anything else, or nothing, removes it with all it holds.
    std::string ifEmpty = std::string();
    // The sha256 attribute of a tool item: the SHA-256 digest, in hexadecimal, the program
    // must have to be started; empty for none.
    std::string sha256 = std::string();
};
