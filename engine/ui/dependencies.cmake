# ui: sprites are read with stb; Dear ImGui (its static library holds the SDL2 and OpenGL3 backends)
# draws the widgets and the immediate GUI on the window's GL context.
pkg_check_modules(UI_DEPS REQUIRED IMPORTED_TARGET stb imgui sdl2 epoxy)
target_link_libraries(engine PUBLIC PkgConfig::UI_DEPS)
# physics: Bullet (rigid bodies, collision, casts).
pkg_check_modules(PHYSICS_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(engine PUBLIC PkgConfig::PHYSICS_BULLET)
