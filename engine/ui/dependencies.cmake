# ui: sprites are read with stb; Dear ImGui (its static library holds the SDL2 and OpenGL3 backends)
# draws the widgets and the immediate GUI on the window's GL context.
pkg_check_modules(UI_DEPS REQUIRED IMPORTED_TARGET stb imgui sdl2 epoxy)
target_link_libraries(engine_ui PRIVATE PkgConfig::UI_DEPS)
