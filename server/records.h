#pragma once

#include "record_spec.h"

#include <string_view>
#include <vector>

// The records of the contract side, each with its fields, display joins and messages.
const RecordSpec &clientSpec();
const RecordSpec &categorySpec();
const RecordSpec &serviceSpec();
const RecordSpec &contractSpec();
const RecordSpec &pvSpec();
const RecordSpec &letterSpec();
const RecordSpec &attachedDocumentSpec();

// The three module catalogues share one record shape.
enum class Catalogue { Contract, Pv, Adresa };
const RecordSpec &moduleSpec(Catalogue catalogue);

// Keys of the document type vocabulary of templates and personal documents.
const std::vector<std::string_view> &documentTypes();
