# Compiler flags, each for the compilers that know it.
#
# The numbers must come out as written: no fast-math, no fused multiply-add
# (contraction would round a*b+c once where the program rounds twice).
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
  if(SOFTBODY_WERROR)
    add_compile_options(-Werror)
  endif()
  # GCC 12 at -O3 reports overlapping memcpy inside std::string's own inline
  # code (a known false positive of -Wrestrict); it is not about our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-restrict)
  endif()
  if(SOFTBODY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
elseif(MSVC)
  # /fp:precise keeps the order and rounding of every operation; no /fp:fast.
  add_compile_options(/W4 /fp:precise /utf-8)
  if(SOFTBODY_WERROR)
    add_compile_options(/WX)
  endif()
  if(SOFTBODY_SANITIZE)
    add_compile_options(/fsanitize=address)
  endif()
else()
  message(WARNING "softbody: no flags known for ${CMAKE_CXX_COMPILER_ID}; check that it does not contract or reorder floating-point operations")
endif()
