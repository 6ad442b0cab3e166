# The clients' search with 20,000 clients: the time of one keystroke through the list model.
#   cmake --build BUILD --target bench_list_model
qt_add_executable(list_model_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/list_model_bench.cpp)
target_link_libraries(list_model_bench PRIVATE scrivela_ui)
add_custom_target(bench_list_model
  COMMAND list_model_bench
  DEPENDS list_model_bench
  USES_TERMINAL
  COMMENT "Timing the clients' search over 20,000 clients")
