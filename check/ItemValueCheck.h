// The values of an item by their use: folder keywords, registry paths, tools and the
// if_empty flag under its section's op code.
#pragma once

#include <string>

#include "CheckContext.h"
#include "OperationTable.h"

namespace scriptcheck {

// The op codes whose rows read a flag (readsIfEmpty, readsKeyIfEmpty), as a finding lists
// them: "a", "a and b", "a, b and c".
std::string FlagReaders(bool OperationKind::*reads);
inline std::string IfEmptyReaders()
{
    return FlagReaders(&OperationKind::readsIfEmpty);
}

// The flag under the section's op code, which carries it out only as del_folder or del_regkey.
void CheckIfEmpty(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &value, const std::string &opCode);

// The keyword as the tool's own resolver knows it, and whether the branch's Windows has it.
void CheckKeyword(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &keyword, bool ntFamily);

// The path as the operations parse it: a root they know and something below it.
void CheckRegistryPath(CheckContext &context, const CXmlElement *element, const char *attribute,
                       const std::string &path);

// The one note for the whole script about what an older tool makes of its if_empty items.
void NoteIfEmptyForOlderTools(CheckContext &context);

// Whether the tool a run would start is there.
void CheckTool(CheckContext &context, const CXmlElement *item, const std::string &toolName,
               const std::string &path);

}  // namespace scriptcheck
