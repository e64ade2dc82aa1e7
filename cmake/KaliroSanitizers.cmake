# The test build: every library the tests load carries the same sanitizer flags,
# so they are applied to the whole tree rather than per target.
if(KALIRO_SANITIZE)
  set(KALIRO_SANITIZER_FLAGS
    -fsanitize=address,undefined
    # Every other UBSan check stays. These three cost the most compile time (without
    # them the slowest source compiles in about 60 % of the time, its object halves)
    # and lose little: AddressSanitizer reports null dereferences itself, x86 tolerates
    # misaligned access, and the wrong dynamic types that vptr catches come mostly from
    # freed objects, which AddressSanitizer reports.
    -fno-sanitize=vptr,alignment,null
    -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer
    # Unoptimised with line tables only: sanitizer reports keep their file and line,
    # and the tree compiles in about two thirds of the time -O1 -g takes (the
    # continuation-heavy controller sources most of all); the tests run as well.
    -O0 -g1)
  add_compile_options(${KALIRO_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # lld links a sanitized test program in about a quarter of the time ld takes (2.5 s
  # against 11 s for the selectors' tests on one core); the build links some sixty.
  add_link_options(-fuse-ld=lld)
  add_compile_definitions(KALIRO_SANITIZED_BUILD=1)
endif()

# The race check (the tsan preset), run by hand over the heavy threaded flows: not
# with the sanitizers above, which it cannot share a process with.
if(KALIRO_TSAN)
  if(KALIRO_SANITIZE)
    message(FATAL_ERROR "KALIRO_TSAN and KALIRO_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
endif()
