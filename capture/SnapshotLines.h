// The lines of a snapshot file: their fields, the escaping that keeps each entry on one line,
// and the order the entries are written in, which every reader of two snapshots merges by.
#pragma once

#include <string>
#include <vector>

// The first line of every snapshot file, naming its format and the format's version.
extern const char kSnapshotFormatLine[];

// A field's text with the bytes that would split the line or the field (controls, tab) and the
// escape character itself written as %XX.
std::string EscapedField(const std::string &text);
// The text back from an escaped field; false when an escape is malformed.
bool UnescapedField(const std::string &field, std::string &text);

// A line split at its tabs, the fields left escaped.
std::vector<std::string> SplitFields(const std::string &line);

// The order of paths in a section: component by component, each compared case-blind, so that a
// folder's entries follow it before any sibling whose name merely starts with the folder's
// (the order a depth-first walk over sorted names gives). Negative, zero or positive.
int ComparePaths(const std::string &left, const std::string &right);
// The order of two entries of one section: by path, then by name (a value's), case-blind.
int CompareEntries(const std::string &leftPath, const std::string &leftName,
                   const std::string &rightPath, const std::string &rightName);
// Case-blind comparison of one name with another.
int CompareNames(const std::string &left, const std::string &right);

// The sections of a snapshot, in the order they are written.
extern const char *const kSnapshotSections[];
extern const size_t kSnapshotSectionCount;
// The section's place in that order, or kSnapshotSectionCount for a word that names none.
size_t SnapshotSectionIndex(const std::string &word);
