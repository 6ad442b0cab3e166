#pragma once

#include <string>
#include <vector>

struct DocxParagraph {
    std::string text;
    bool bold = false;
    bool centered = false;
    int pointSize = 12;
};

// A Word document (.docx, A4 portrait) holding the paragraphs, as the bytes of its ZIP package.
std::string buildDocx(const std::vector<DocxParagraph> &paragraphs);
