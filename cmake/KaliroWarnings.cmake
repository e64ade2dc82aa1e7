# Project code builds without warnings; generated code (protoc, moc) is exempt
# through kaliro_project_warnings() being applied per target. KALIRO_WERROR (on in the
# test preset) makes a warning fail the build, so none goes unseen.
option(KALIRO_WERROR "Treat warnings in the project's own code as errors" OFF)
function(kaliro_project_warnings target)
  # Clang (the test build's compiler) does not know the GCC warnings that a few sources
  # silence for GCC's release build.
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KALIRO_WERROR}>:-Werror>
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unknown-warning-option>)
endfunction()

# Every shared library but the generated message library hides its symbols.
function(kaliro_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
