// The removal sections as the engine reads them: their names, the op code each is written for,
// phase rows, the attributes of their items and the order a run walks them. What an op code
// reads and how is its row's (OperationTable.h). Whatever must read a script as a run does (the
// console's check and preview) reads it from here.
#pragma once

#include <cstddef>
#include <string>

#include "OperationTable.h"
#include "ScriptText.h"
#include "UninstallOperations.h"

class CUninstallEngine;
class CXmlElement;

// An attribute of an item and the request field it fills; how a run uses its value is what the
// section's op code reads the field for.
struct ItemAttribute {
    const char *name;
    RequestField field;
    bool required;
};

struct SectionLayout {
    const char *name;
    // The op code the section's items are written for, one of the op-code table's.
    const char *opCode;
    // The status row of the section's phase.
    const char *rowText;
    // At most five attributes per item, read in this order; an unused slot has no name.
    ItemAttribute attributes[5];
};

const size_t kSectionCount = 7;
// In the order a run walks them.
extern const SectionLayout kSections[kSectionCount];

// The section of that name, compared exactly as a branch's children are looked up; or null.
const SectionLayout *FindSectionLayout(const char *name);
// The row of the op code the section is written for.
const OperationKind &OperationOf(const SectionLayout &layout);
// The section's attribute that fills the field, or null.
const ItemAttribute *AttributeFilling(const SectionLayout &layout, RequestField field);
// How a run uses the attribute's value: as the section's op code reads the field it fills.
AttributeUse UseOf(const SectionLayout &layout, const ItemAttribute &attribute);
// The same for the section's op-code row at hand, as a reader of every item has it.
AttributeUse UseOf(const OperationKind &kind, const ItemAttribute &attribute);
// One of the op-code table's op codes, compared exactly as the dispatcher compares them.
bool IsOpCode(const char *text);
// True when the op code reads the request fields the section's items fill, each for the same
// use: such an op code carries the items out as the section's own would.
bool OpCodeFits(const SectionLayout &layout, const char *opCode);

// Whether an item becomes a request, and otherwise the attribute that kept it from being one.
enum ItemReadOutcome {
    kItemRead,
    kItemAttributeMissing,  // a required attribute is absent
    kItemValueUnfit,        // a value the system cannot be given as it is written
    kItemNamedTwice,        // the target named by both name and name_if_empty
};

struct ItemReading {
    ItemReadOutcome outcome;
    const char *attribute;  // null when the item was read
    ScriptValueFit fit;     // why the value does not fit, for kItemValueUnfit
};

// Reads the item into the request as the section's walker does, tool names joined to the
// engine's tools folder; a skipped item leaves the request partly filled.
ItemReading ReadItem(CUninstallEngine &engine, const SectionLayout &layout, CXmlElement *item,
                     OperationRequest &request);
