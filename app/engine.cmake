# The document engine (document/: content and placeholders, the PDF and Word outputs), the
# digital signatures over its PDFs (signing/), and scrivela-render, which drives the engine from
# the command line (render/). Included by app/CMakeLists.txt; paths are relative to this folder.

set(SCRIVELA_ENGINE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The document engine without Qt Gui: what scrivela-render needs for text-only documents.
add_library(scrivela_document STATIC
  ${SCRIVELA_ENGINE_DIR}/document/document_content.cpp
  ${SCRIVELA_ENGINE_DIR}/document/document_fonts.cpp
  ${SCRIVELA_ENGINE_DIR}/document/document_source.cpp
  ${SCRIVELA_ENGINE_DIR}/document/docx_generator.cpp
  ${SCRIVELA_ENGINE_DIR}/document/export_file_name.cpp
  ${SCRIVELA_ENGINE_DIR}/document/font_face.cpp
  ${SCRIVELA_ENGINE_DIR}/document/font_fallback.cpp
  ${SCRIVELA_ENGINE_DIR}/document/page_flow.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_font.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_objects.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_renderer.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_structure.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_writer.cpp
  ${SCRIVELA_ENGINE_DIR}/document/placeholders.cpp
  ${SCRIVELA_ENGINE_DIR}/document/text_layout.cpp
  ${SCRIVELA_ENGINE_DIR}/document/value_formats.cpp
  ${SCRIVELA_ENGINE_DIR}/document/zip_writer.cpp
)
target_include_directories(scrivela_document PUBLIC ${SCRIVELA_ENGINE_DIR})
# HarfBuzz shapes the PDF's text and subsets its faces; fontconfig finds the faces that draw
# what the document's own face lacks.
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz harfbuzz-subset)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(scrivela_document PUBLIC scrivela_models Qt6::Core ZLIB::ZLIB PkgConfig::HARFBUZZ
                                               PkgConfig::FONTCONFIG)
scrivela_reuse_precompiled_headers(scrivela_document scrivela_models)

# The PDF's two faces, read as ":/assets/fonts/Roboto-Regular.ttf" and ":/assets/fonts/Roboto-Bold.ttf",
# stored uncompressed so that they are read in place, and only the tables a document needs.
qt_add_resources(scrivela_document "engine_fonts"
  PREFIX "/"
  BASE ${SCRIVELA_ENGINE_DIR}
  OPTIONS --no-compress
  FILES
    ${SCRIVELA_ENGINE_DIR}/assets/fonts/Roboto-Regular.ttf
    ${SCRIVELA_ENGINE_DIR}/assets/fonts/Roboto-Bold.ttf
)

# Digital signatures (PAdES) on the PDFs the engine writes, and their verification, with
# OpenSSL; a library of its own so that nothing else of the engine loads OpenSSL.
find_package(OpenSSL 3 REQUIRED)
# The application's exports sign too: the libraries that link this one statically reach OpenSSL
# from other folders.
set_target_properties(OpenSSL::Crypto PROPERTIES IMPORTED_GLOBAL TRUE)
add_library(scrivela_signing STATIC
  ${SCRIVELA_ENGINE_DIR}/signing/cms_signature.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/openssl_support.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/pdf_file.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/pdf_signer.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/pdf_verifier.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/signing_key.cpp
  ${SCRIVELA_ENGINE_DIR}/signing/time_stamp.cpp
)
# libp11 reaches the keys on PKCS#11 tokens (Debian libp11-dev).
# libcurl asks the time-stamp authority over HTTP, as the server sends its mail.
pkg_check_modules(LIBP11 REQUIRED IMPORTED_TARGET GLOBAL libp11)
pkg_check_modules(SIGNING_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
target_link_libraries(scrivela_signing PUBLIC scrivela_document PRIVATE OpenSSL::Crypto PkgConfig::LIBP11
                                                                      PkgConfig::SIGNING_CURL)
scrivela_reuse_precompiled_headers(scrivela_signing scrivela_models)

# The signature area, composed from the stored images with Qt Gui.
add_library(scrivela_signature_area STATIC ${SCRIVELA_ENGINE_DIR}/document/signature_area.cpp)
target_link_libraries(scrivela_signature_area PUBLIC scrivela_document Qt6::Gui)

# scrivela-render loads its image support from this folder, relative to its own, both in the
# build tree and once installed.
include(GNUInstallDirs)
set(SCRIVELA_RENDER_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/scrivela)
file(RELATIVE_PATH SCRIVELA_RENDER_MODULE_RELATIVE_DIR /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${SCRIVELA_RENDER_MODULE_DIR})

add_library(scrivela-render-images MODULE ${SCRIVELA_ENGINE_DIR}/render/image_module.cpp)
target_link_libraries(scrivela-render-images PRIVATE scrivela_signature_area)
set_target_properties(scrivela-render-images PROPERTIES
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${SCRIVELA_RENDER_MODULE_DIR})

qt_add_executable(scrivela-render
  ${SCRIVELA_ENGINE_DIR}/render/image_support.cpp
  ${SCRIVELA_ENGINE_DIR}/render/main.cpp
  ${SCRIVELA_ENGINE_DIR}/render/render_batch.cpp
  ${SCRIVELA_ENGINE_DIR}/render/render_job.cpp
)
target_link_libraries(scrivela-render PRIVATE scrivela_document scrivela_signing)
target_compile_definitions(scrivela-render PRIVATE
  SCRIVELA_RENDER_MODULE_DIR="${SCRIVELA_RENDER_MODULE_RELATIVE_DIR}")
add_dependencies(scrivela-render scrivela-render-images)
