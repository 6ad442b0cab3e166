# The document engine (document/: content and placeholders, the PDF and Word outputs) with the
# platform layer that builds on it (services/: the exports written on the Desktop, the user's
# folders, the file dialogs' logic and the bridge to the word processor); and scrivela-render,
# which drives the engine from the command line. Included by app/CMakeLists.txt; paths are
# relative to this folder.

set(SCRIVELA_ENGINE_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(scrivela_engine STATIC
  ${SCRIVELA_ENGINE_DIR}/document/document_content.cpp
  ${SCRIVELA_ENGINE_DIR}/document/document_fonts.cpp
  ${SCRIVELA_ENGINE_DIR}/document/document_source.cpp
  ${SCRIVELA_ENGINE_DIR}/document/docx_generator.cpp
  ${SCRIVELA_ENGINE_DIR}/document/export_file_name.cpp
  ${SCRIVELA_ENGINE_DIR}/document/page_flow.cpp
  ${SCRIVELA_ENGINE_DIR}/document/pdf_renderer.cpp
  ${SCRIVELA_ENGINE_DIR}/document/placeholders.cpp
  ${SCRIVELA_ENGINE_DIR}/document/value_formats.cpp
  ${SCRIVELA_ENGINE_DIR}/document/zip_writer.cpp
  ${SCRIVELA_ENGINE_DIR}/services/document_exports.cpp
  ${SCRIVELA_ENGINE_DIR}/services/file_picker_helper.cpp
  ${SCRIVELA_ENGINE_DIR}/services/platform_paths.cpp
  ${SCRIVELA_ENGINE_DIR}/services/word_editor.cpp
)
target_include_directories(scrivela_engine PUBLIC ${SCRIVELA_ENGINE_DIR})
target_link_libraries(scrivela_engine PUBLIC scrivela_models Qt6::Gui ZLIB::ZLIB QCoro6::Core)

# The PDF's two faces, read as ":/assets/fonts/Roboto-Regular.ttf" and ":/assets/fonts/Roboto-Bold.ttf".
qt_add_resources(scrivela_engine "engine_fonts"
  PREFIX "/"
  BASE ${SCRIVELA_ENGINE_DIR}
  FILES
    ${SCRIVELA_ENGINE_DIR}/assets/fonts/Roboto-Regular.ttf
    ${SCRIVELA_ENGINE_DIR}/assets/fonts/Roboto-Bold.ttf
)

qt_add_executable(scrivela-render
  ${SCRIVELA_ENGINE_DIR}/render/main.cpp
  ${SCRIVELA_ENGINE_DIR}/render/render_job.cpp
)
target_link_libraries(scrivela-render PRIVATE scrivela_engine)
