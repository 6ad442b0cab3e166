#pragma once

#include "records/record_table.h"

#include <string_view>
#include <vector>

// The records of the contract side, each with its fields, display joins and messages.
const RecordTable &clientTable();
const RecordTable &categoryTable();
const RecordTable &serviceTable();
const RecordTable &contractTable();
const RecordTable &pvTable();
const RecordTable &letterTable();
const RecordTable &attachedDocumentTable();

// The three module catalogues share one record shape.
enum class Catalogue { Contract, Pv, Adresa };
const RecordTable &moduleTable(Catalogue catalogue);

// Keys of the document type vocabulary of templates and personal documents.
const std::vector<std::string_view> &documentTypes();
