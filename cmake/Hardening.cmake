# Release builds are what the Debian packages ship, so they carry the hardening Debian's own builds use:
# fortified libc calls, stack protection and a read-only relocation table resolved at start.
# Position-independent executables are already the compiler's default here.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT BRINDLOW_SANITIZE)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
