// One item of a script section as a walker read it: the attribute values, as written.
#pragma once

#include <string>

// The meaning of the fields depends on the op code: the names below say it, and the op-code
// table (OperationTable.h) lists the ones each op code reads.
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
    // The key_if_empty flag of value items: "yes" (any case) also removes the value's key once
    // the value is gone and the key holds nothing; anything else, or nothing, keeps the key.
    std::string keyIfEmpty = std::string();
    // The sha256 attribute of a tool item: the SHA-256 digest, in hexadecimal, the program
    // must have to be started; empty for none.
    std::string sha256 = std::string();

    // Every field emptied, each keeping the room it has, so that one request can serve many
    // items without making its strings again.
    void Clear()
    {
        for (std::string *field : {&first, &second, &third, &fourth, &view, &ifEmpty, &keyIfEmpty,
                                     &sha256})
            field->clear();
    }
};

typedef std::string OperationRequest::*RequestField;

// Files and folders: a name, below the folder of a keyword where one is given.
inline constexpr RequestField kFileName = &OperationRequest::first;
inline constexpr RequestField kFileKeyword = &OperationRequest::second;
// Shortcuts: a shortcut file or a folder searched for them, and the target they must have; each
// below the folder of a keyword where one is given.
inline constexpr RequestField kShortcutName = &OperationRequest::first;
inline constexpr RequestField kTargetName = &OperationRequest::second;
inline constexpr RequestField kShortcutKeyword = &OperationRequest::third;
inline constexpr RequestField kTargetKeyword = &OperationRequest::fourth;
// Registry keys and values: the key's path; a value's name, below the folder of a keyword
// where one is given.
inline constexpr RequestField kKeyPath = &OperationRequest::first;
inline constexpr RequestField kValueName = &OperationRequest::second;
inline constexpr RequestField kValueKeyword = &OperationRequest::third;
// Processes: the module name.
inline constexpr RequestField kProcessName = &OperationRequest::first;
// Tools: the program, its command line, "yes" (any case) to wait for it, and the digest it must
// have.
inline constexpr RequestField kToolPath = &OperationRequest::first;
inline constexpr RequestField kCommandLine = &OperationRequest::second;
inline constexpr RequestField kWaitFlag = &OperationRequest::third;
inline constexpr RequestField kToolDigest = &OperationRequest::sha256;
inline constexpr RequestField kView = &OperationRequest::view;
inline constexpr RequestField kIfEmpty = &OperationRequest::ifEmpty;
inline constexpr RequestField kKeyIfEmpty = &OperationRequest::keyIfEmpty;
