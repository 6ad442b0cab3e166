# The contracts register with 20,000 contracts: reading the backend's answer into its cards,
# and the time of one search keystroke with a filter chip selected.
#   cmake --build BUILD --target bench_register
qt_add_executable(register_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/register_bench.cpp)
target_link_libraries(register_bench PRIVATE scrivela_ui)
add_custom_target(bench_register
  COMMAND register_bench
  DEPENDS register_bench
  USES_TERMINAL
  COMMENT "Timing the contracts register over 20,000 contracts")
