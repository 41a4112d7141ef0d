# render: OpenGL through libepoxy, image files read with stb.
pkg_check_modules(MOTO_RENDER_DEPS REQUIRED IMPORTED_TARGET epoxy stb)
target_link_libraries(engine_render PRIVATE PkgConfig::MOTO_RENDER_DEPS)
