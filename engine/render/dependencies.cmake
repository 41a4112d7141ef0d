# Window, GL loading and image files for the window and the renderer.
pkg_check_modules(MOTO_RENDER_DEPS REQUIRED IMPORTED_TARGET sdl2 epoxy stb)
target_link_libraries(engine PUBLIC PkgConfig::MOTO_RENDER_DEPS)
