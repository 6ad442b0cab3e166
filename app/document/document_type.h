#pragma once

// The three kinds of document the firm issues. Each has its own placeholders, page layout,
// signature block and file-name prefix.
enum class DocumentType { Contract, ProcesVerbal, Adresa };
