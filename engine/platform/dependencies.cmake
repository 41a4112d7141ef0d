# platform: the window, its devices and GL context through SDL2 and libepoxy; screenshots written with stb.
pkg_check_modules(MOTO_PLATFORM_DEPS REQUIRED IMPORTED_TARGET sdl2 epoxy stb)
target_link_libraries(engine_platform PRIVATE PkgConfig::MOTO_PLATFORM_DEPS)
